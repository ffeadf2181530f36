// The failure convention of every file and console operation: an operation that fails records its
// code in ioFailure; the caller either checks at once (CheckIo, platform/process.h) or takes the
// code and judges it itself. Holds ioFailure and TakeIoFailure; depends on nothing.
#pragma once

#include <cstdint>

// 0 when no failure is pending, otherwise the code of the last failed operation.
extern std::int32_t ioFailure;

// Returns the pending failure code and clears it.
std::int32_t TakeIoFailure();
