// The failure convention of every file and console operation: an operation that fails records its
// code in ioFailure; the caller either checks at once or takes the code and judges it itself.
#pragma once

#include <cstdint>

// 0 when no failure is pending, otherwise the code of the last failed operation.
extern std::int32_t ioFailure;

// Ends the program with a run-time error when a failure is pending; the report names the place of
// this call.
void CheckIo();

// Returns the pending failure code and clears it.
std::int32_t TakeIoFailure();
