// The main sequence of a run and the texts that frame it.
#include "driver/program.h"

#include "config/tables.h"
#include "driver/command_line.h"
#include "edit/edit_pass.h"
#include "platform/io_failure.h"
#include "platform/process.h"
#include "platform/text_stream.h"

namespace {

constexpr char kTitle[] = "Talvek - Kelvarin v";
constexpr char kVersion[] = "1.1.0";
constexpr int kExitUsage = 255;

}  // namespace

void ShowBanner() {
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteText(standardOutput, kTitle);
  WriteText(standardOutput, kVersion);
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteLineEnd(standardOutput);
  CheckIo();
}

void ShowUsage() {
  WriteText(standardOutput, "Aufruf: Talvek [<Flags>] ADD");
  EndOutput(standardOutput);
  CheckIo();
  variables.VisitInOrder([](const VariableEntry& entry) {
    if (entry.kind != EntryKind::Var) return;
    WriteText(standardOutput, " <");
    WriteText(standardOutput, entry.name);
    WriteChar(standardOutput, '>');
    EndOutput(standardOutput);
    CheckIo();
  });
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteText(standardOutput, " <Flags> = -c<Talvek.cfg> andere Config benutzen");
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteText(standardOutput, "Die folgenden Parameter sind als Variablen in der Config definiert:");
  WriteLineEnd(standardOutput);
  CheckIo();
  WriteLineEnd(standardOutput);
  CheckIo();
  variables.VisitInOrder([](const VariableEntry& entry) {
    if (entry.kind != EntryKind::Var) return;
    WriteText(standardOutput, " <");
    WriteText(standardOutput, entry.name);
    WriteText(standardOutput, "> = ");
    WriteText(standardOutput, entry.description);
    WriteLineEnd(standardOutput);
    CheckIo();
  });
  EndProgram(kExitUsage);
}

void RunProgram() {
  ShowBanner();
  ParseCommandLine();
  EditAllFiles();
  EndProgram(0);
}
