// The main sequence of a run: RunProgram.
#include "driver/program.h"

#include "driver/command_line.h"
#include "driver/usage.h"
#include "edit/edit_pass.h"
#include "platform/process.h"

void RunProgram() {
  if (FirstParameterAsks() == Request::Version) ShowVersion();
  ShowBanner();
  ParseCommandLine();
  EditAllFiles();
  EndProgram(0);
}
