// The banner, the usage screen, the help screen and the version line: ShowBanner, ShowUsage,
// ShowHelp, ShowVersion.
#include "driver/usage.h"

#include "config/config_reader.h"
#include "config/tables.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/text_stream.h"

namespace {

constexpr int kExitUsage = 255;
constexpr int kExitHelp = 0;

void WriteLine(const char* text) {
  WriteText(standardOutput, text);
  WriteLineEnd(standardOutput);
  CheckIo();
}

void WriteTitleLine() {
  WriteText(standardOutput, message::kTitle);
  WriteLine(message::kVersion);
}

// The call with the variables of the table, and the flags line.
void WriteUsageLines(const VariableTable& table) {
  WriteText(standardOutput, message::kUsageCall);
  EndOutput(standardOutput);
  CheckIo();
  table.VisitInOrder([](const VariableEntry& entry) {
    if (entry.kind != EntryKind::Var) return;
    WriteText(standardOutput, message::kUsageNameOpen);
    WriteText(standardOutput, entry.name);
    WriteText(standardOutput, message::kUsageNameClose);
    EndOutput(standardOutput);
    CheckIo();
  });
  WriteLine("");
  WriteLine(message::kUsageFlags);
}

// The variables of the configuration with their descriptions, after an empty line.
void WriteVariableList() {
  WriteLine("");
  WriteLine(message::kUsageVariables);
  WriteLine("");
  variables.VisitInOrder([](const VariableEntry& entry) {
    if (entry.kind != EntryKind::Var) return;
    WriteText(standardOutput, message::kUsageNameOpen);
    WriteText(standardOutput, entry.name);
    WriteText(standardOutput, message::kUsageDescribedAs);
    WriteLine(entry.description);
  });
}

}  // namespace

void ShowBanner() {
  WriteLine("");
  WriteLine("");
  WriteTitleLine();
  WriteLine("");
}

void ShowUsage() {
  WriteUsageLines(variables);
  WriteVariableList();
  EndProgram(kExitUsage);
}

void ShowHelp() {
  bool readable = TryReadConfig(true);
  TakeIoFailure();
  static const VariableTable kNone;
  WriteUsageLines(readable ? variables : kNone);
  WriteLine(message::kHelp);
  if (readable) WriteVariableList();
  EndProgram(kExitHelp);
}

void ShowVersion() {
  WriteTitleLine();
  EndProgram(kExitHelp);
}
