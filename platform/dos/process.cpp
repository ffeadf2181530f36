// The DOS layer's process: the Ctrl-Break and critical-error handlers, the holding of breaks, the
// command tail, DOS's report form and the end. Supplies SystemStartUp, SystemHoldBreaks,
// SystemLetBreaksThrough, SystemArgumentText, SystemEnd, SystemCodeLocation, and to files.cpp
// dos_layer::lastCriticalError.
#include "platform/process.h"

#include "platform/dos/dos_layer.h"
#include "platform/dos/host/services.h"
#include "platform/layer.h"
#include "platform/messages.h"

namespace {

constexpr int kBreakExitCode = 255;

dos::BreakHandler previousBreakVector = nullptr;
dos::CriticalErrorHandler previousCriticalErrorVector = nullptr;
bool vectorsTaken = false;

bool breaksHeld = false;
bool breakWaiting = false;

// Ctrl-Break or Ctrl-C during a DOS call: the ending steps, no report. While breaks are held it
// is only noted, and DOS goes on with its call.
void OnBreak() {
  if (!breaksHeld) EndProgram(kBreakExitCode);
  breakWaiting = true;
}

// A disk or device error: the call fails at once and the error is kept for its stored code; the
// user is never asked.
dos::CriticalAction OnCriticalError(std::uint8_t errorNumber) {
  dos_layer::lastCriticalError = errorNumber;
  return dos::CriticalAction::Fail;
}

void PutVectorsBack() {
  if (!vectorsTaken) return;
  vectorsTaken = false;
  dos::SetCriticalErrorVector(previousCriticalErrorVector);
  dos::SetBreakVector(previousBreakVector);
}

void WriteOnConsole(const char* text, int length) {
  for (int i = 0; i < length; ++i) dos::DirectConsoleOutput(text[i]);
}

void WriteOnConsole(const char* text) {
  while (*text != '\0') dos::DirectConsoleOutput(*text++);
}

// "Runtime error 002 at 0000:1234." and CR LF, one character at a time.
void WriteReport(const RunTimeReport& report) {
  char number[8];
  char segment[4];
  char offset[4];
  int digits = FormatDecimal(static_cast<std::uint32_t>(report.number) & 0xFF, 3, number);
  FormatHex(report.location >> 16, 4, segment);
  FormatHex(report.location & 0xFFFF, 4, offset);
  WriteOnConsole(message::kRunTimeError);
  WriteOnConsole(number, digits);
  WriteOnConsole(message::kRunTimeErrorAt);
  WriteOnConsole(segment, 4);
  WriteOnConsole(message::kLocationSeparator);
  WriteOnConsole(offset, 4);
  WriteOnConsole(message::kReportEnd);
  WriteOnConsole("\r\n");
}

}  // namespace

namespace dos_layer {

int lastCriticalError = -1;

}  // namespace dos_layer

void SystemStartUp(int argc, char** argv) {
  dos::LoadProgram(argc, argv);
  if (!vectorsTaken) {
    previousBreakVector = dos::GetBreakVector();
    previousCriticalErrorVector = dos::GetCriticalErrorVector();
    vectorsTaken = true;
  }
  dos::SetBreakVector(OnBreak);
  dos::SetCriticalErrorVector(OnCriticalError);
}

void SystemHoldBreaks() {
  breaksHeld = true;
  dos::HoldHostEnds(true);
}

void SystemLetBreaksThrough() {
  breaksHeld = false;
  dos::HoldHostEnds(false);
  if (breakWaiting) EndProgram(kBreakExitCode);
}

ArgumentText SystemArgumentText() {
  const dos::ProgramSegmentPrefix& prefix = dos::GetProgramSegmentPrefix();
  bool cut = prefix.tailLength >= dos::kTailCut;
  std::size_t length = cut ? sizeof prefix.tail : prefix.tailLength;
  return {prefix.tail, length, cut};
}

void SystemEnd(int exitCode, const RunTimeReport* report) {
  PutVectorsBack();
  if (report != nullptr) WriteReport(*report);
  dos::Terminate(static_cast<std::uint8_t>(exitCode & 0xFF));
}

std::uint32_t SystemCodeLocation(const void* address) {
  return static_cast<std::uint32_t>(dos::ProgramImageOffset(address));
}
