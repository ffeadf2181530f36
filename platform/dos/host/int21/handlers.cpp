// The decisions of the DOS program's interrupt handlers (handlers.h).
#include "platform/dos/host/int21/handlers.h"

namespace dos::int21 {

namespace {

bool Allowed(CriticalAction action, std::uint8_t flags) {
  switch (action) {
    case CriticalAction::Ignore:
      return (flags & kIgnoreAllowed) != 0;
    case CriticalAction::Retry:
      return (flags & kRetryAllowed) != 0;
    case CriticalAction::Fail:
      return (flags & kFailAllowed) != 0;
    case CriticalAction::Abort:
      break;
  }
  return true;
}

}  // namespace

std::uint8_t AnswerCriticalError(std::uint8_t flags, std::uint16_t errorCode,
                                 CriticalErrorHandler handler) {
  std::uint8_t number = static_cast<std::uint8_t>(errorCode & 0xFF);
  if (number > kGeneralFailure) number = kGeneralFailure;
  CriticalAction action = handler != nullptr ? handler(number) : CriticalAction::Fail;
  if (!Allowed(action, flags)) action = CriticalAction::Fail;
  if (!Allowed(action, flags)) action = CriticalAction::Abort;
  return static_cast<std::uint8_t>(action);
}

void AnswerBreak(BreakHandler handler) {
  if (handler != nullptr) handler();
}

}  // namespace dos::int21
