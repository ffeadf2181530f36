// The banner and the usage screen: ShowBanner, ShowUsage.
#include "driver/usage.h"

#include "config/tables.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/text_stream.h"

namespace {

constexpr int kExitUsage = 255;

void WriteEmptyLine() {
  WriteLineEnd(standardOutput);
  CheckIo();
}

}  // namespace

void ShowBanner() {
  WriteEmptyLine();
  WriteEmptyLine();
  WriteText(standardOutput, message::kTitle);
  WriteText(standardOutput, message::kVersion);
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteEmptyLine();
}

void ShowUsage() {
  WriteText(standardOutput, message::kUsageCall);
  EndOutput(standardOutput);
  CheckIo();
  variables.VisitInOrder([](const VariableEntry& entry) {
    if (entry.kind != EntryKind::Var) return;
    WriteText(standardOutput, message::kUsageNameOpen);
    WriteText(standardOutput, entry.name);
    WriteText(standardOutput, message::kUsageNameClose);
    EndOutput(standardOutput);
    CheckIo();
  });
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteText(standardOutput, message::kUsageFlags);
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteEmptyLine();
  WriteText(standardOutput, message::kUsageVariables);
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteEmptyLine();
  variables.VisitInOrder([](const VariableEntry& entry) {
    if (entry.kind != EntryKind::Var) return;
    WriteText(standardOutput, message::kUsageNameOpen);
    WriteText(standardOutput, entry.name);
    WriteText(standardOutput, message::kUsageDescribedAs);
    WriteText(standardOutput, entry.description);
    WriteLineEnd(standardOutput);
    CheckIo();
  });
  EndProgram(kExitUsage);
}
