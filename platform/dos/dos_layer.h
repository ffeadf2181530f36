// The links between the DOS layer's own files, and nothing else: only platform/dos/*.cpp include
// this header. What the layer supplies to the shared runtime is in platform/layer.h.
#pragma once

namespace dos_layer {

// Kept by process.cpp: the critical error that the layer's critical-error handler answered with
// "fail" since it was last taken, or -1. The handler's answer fails the call, and the stored code
// of a call that fails takes the error: so it is -1 at the start of every call, and after every
// call that succeeds.
extern int lastCriticalError;

// Returns lastCriticalError and clears it (after a call of DOS, once per call: cheap).
inline int TakeCriticalError() {
  int error = lastCriticalError;
  lastCriticalError = -1;
  return error;
}

}  // namespace dos_layer
