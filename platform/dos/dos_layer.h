// The links between the DOS layer's own files, and nothing else: only platform/dos/*.cpp include
// this header. What the layer supplies to the shared runtime is in platform/layer.h.
#pragma once

namespace dos_layer {

// Supplied by process.cpp: the critical error that the layer's critical-error handler answered
// with "fail" since the last look, or -1; looking clears it.
int TakeCriticalError();

}  // namespace dos_layer
