// The OS/2 stand-in's part of the fuzz targets: the argument string from host arguments. Its
// exception handler is not registered: the sanitizers keep the fault signals. No target opens files
// on this layer, so none is ever left open.
#include "fuzz/support.h"
#include "platform/os2/host/services.h"

void LoadArguments(int argc, char** argv) { os2::LoadProgram(argc, argv); }

void CloseStrayHandles() {}
