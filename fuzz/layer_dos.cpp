// The DOS stand-in's part of the fuzz targets: the command tail from host arguments, and the file
// handles (5 to 19) that a run ended in the middle of its work left open.
#include "fuzz/support.h"
#include "platform/dos/host/services.h"

void LoadArguments(int argc, char** argv) { dos::LoadProgram(argc, argv); }

void CloseStrayHandles() {
  for (dos::Handle handle = 5; handle < 20; ++handle) dos::CloseFile(handle);
}
