// The OS/2 build's process: the argument string, the exception handler that turns processor
// exceptions into run-time errors and holds signal exceptions while breaks are held, the report
// on standard error and the end of the process. Supplies SystemArgumentText, SystemStartUp,
// SystemHoldBreaks, SystemLetBreaksThrough, SystemEnd, SystemCodeLocation. A break that is not
// held is left to the system: its default action ends the process.
#include "platform/process.h"

#include <atomic>
#include <cstring>

#include "platform/layer.h"
#include "platform/messages.h"
#include "platform/os2/host/services.h"

namespace {

constexpr os2::HFILE kStandardErrorHandle = 2;

// Run-time error numbers of processor exceptions.
constexpr int kErrorDivisionByZero = 200;
constexpr int kErrorStackOverflow = 202;
constexpr int kErrorFloatOverflow = 205;
constexpr int kErrorFloatUnderflow = 206;
constexpr int kErrorInvalidFloatOperation = 207;
constexpr int kErrorIntegerOverflow = 215;
constexpr int kErrorAccessViolation = 216;
constexpr int kErrorOtherException = 217;

int RunTimeErrorNumber(os2::ULONG exceptionNumber) {
  switch (exceptionNumber) {
    case os2::kXcptAccessViolation:
      return kErrorAccessViolation;
    case os2::kXcptUnableToGrowStack:
      return kErrorStackOverflow;
    case os2::kXcptIntegerDivideByZero:
    case os2::kXcptFloatDivideByZero:
      return kErrorDivisionByZero;
    case os2::kXcptFloatOverflow:
      return kErrorFloatOverflow;
    case os2::kXcptFloatUnderflow:
      return kErrorFloatUnderflow;
    case os2::kXcptFloatInvalidOperation:
      return kErrorInvalidFloatOperation;
    case os2::kXcptIntegerOverflow:
      return kErrorIntegerOverflow;
    default:
      return kErrorOtherException;
  }
}

// Whether breaks are held, and which came first while they were: kLetThrough, kHeldNone, or the
// signal number of the first that came. The system may hand a signal on from another thread.
constexpr os2::ULONG kLetThrough = 0;
constexpr os2::ULONG kHeldNone = 0xFFFFFFFF;
std::atomic<os2::ULONG> heldBreak{kLetThrough};

// A signal exception: held (execution continues) while breaks are held, otherwise left to the
// system.
os2::ULONG HandleSignal(os2::ULONG signalNumber) {
  os2::ULONG state = kHeldNone;
  if (heldBreak.compare_exchange_strong(state, signalNumber) || state != kLetThrough) {
    return os2::kXcptContinueExecution;
  }
  return os2::kXcptContinueSearch;
}

// A signal exception is HandleSignal's; every processor exception ends the program with its
// run-time error and does not return.
os2::ULONG HandleException(os2::ExceptionReportRecord* report,
                           os2::ExceptionRegistrationRecord* /*registration*/, void* /*context*/,
                           void* /*dispatcherContext*/) {
  if (report->exceptionNumber == os2::kXcptSignal) return HandleSignal(report->exceptionInfo[0]);
  RunTimeException(RunTimeErrorNumber(report->exceptionNumber),
                   SystemCodeLocation(report->exceptionAddress), report->exceptionNumber);
}

os2::ExceptionRegistrationRecord registration = {nullptr, HandleException};
bool handlerRegistered = false;

// Appends text to the report at length.
void Append(char* report, int& length, const char* text) {
  while (*text != '\0') report[length++] = *text++;
}

}  // namespace

ArgumentText SystemArgumentText() {
  const char* whole = os2::ArgumentString();
  if (whole == nullptr) return {"", 0, false};
  const char* arguments = whole + std::strlen(whole) + 1;
  return {arguments, std::strlen(arguments), false};
}

void SystemStartUp(int argc, char** argv) {
  os2::LoadProgram(argc, argv);
  if (!handlerRegistered) {
    handlerRegistered = os2::DosSetExceptionHandler(&registration) == os2::kNoError;
  }
}

void SystemHoldBreaks() { heldBreak = kHeldNone; }

void SystemLetBreaksThrough() {
  os2::ULONG came = heldBreak.exchange(kLetThrough);
  if (came == kHeldNone || came == kLetThrough) return;
  // Raised again, the break finds no handler to take it, and the system's default ends the
  // process as when it came.
  os2::ExceptionReportRecord report{};
  report.exceptionNumber = os2::kXcptSignal;
  report.parameterCount = 1;
  report.exceptionInfo[0] = came;
  os2::DosRaiseException(&report);
}

void SystemEnd(int exitCode, const RunTimeReport* report) {
  if (report != nullptr) {
    // Built in a fixed buffer and written in one piece: this also runs from an exception.
    char text[64];
    int length = 0;
    Append(text, length, message::kRunTimeError);
    length += FormatDecimal(static_cast<std::uint32_t>(report->number), 1, text + length);
    Append(text, length, message::kRunTimeErrorAt);
    FormatHex(report->location, 8, text + length);
    length += 8;
    if (report->hasException) {
      Append(text, length, message::kException);
      FormatHex(report->exceptionCode, 8, text + length);
      length += 8;
      Append(text, length, message::kExceptionEnd);
    }
    Append(text, length, message::kReportEnd);
    Append(text, length, "\r\n");
    os2::ULONG written = 0;
    os2::DosWrite(kStandardErrorHandle, text, static_cast<os2::ULONG>(length), &written);
  }
  os2::DosExit(os2::kExitProcess, static_cast<os2::ULONG>(exitCode));
}

std::uint32_t SystemCodeLocation(const void* address) { return os2::ImageOffset(address); }
