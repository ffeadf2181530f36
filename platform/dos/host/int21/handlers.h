// What the DOS program's Ctrl-Break (23h) and critical-error (24h) handlers decide, apart from the
// entry code that DOS calls (start.S), so that a test on any host can call it.
#pragma once

#include <cstdint>

#include "platform/dos/host/services.h"

namespace dos::int21 {

// The flags that DOS hands a critical-error handler in AH.
constexpr std::uint8_t kFailAllowed = 0x08;
constexpr std::uint8_t kRetryAllowed = 0x10;
constexpr std::uint8_t kIgnoreAllowed = 0x20;

// The highest critical error number the program knows (general failure); higher numbers of later
// DOS versions count as it.
constexpr std::uint8_t kGeneralFailure = 12;

// A critical error: asks the program's handler (none: the call fails) with the error number from
// DI's low byte, and returns the action code for AL. An answer that DOS does not allow here
// becomes what DOS would make of it: ignore or retry becomes fail, fail becomes abort, with which
// DOS ends the program.
std::uint8_t AnswerCriticalError(std::uint8_t flags, std::uint16_t errorCode,
                                 CriticalErrorHandler handler);

// Ctrl-Break or Ctrl-C: runs the program's handler, which may end the program; when it returns,
// DOS goes on with its call.
void AnswerBreak(BreakHandler handler);

}  // namespace dos::int21
