// POSIX helpers shared by both POSIX hosts: the start of a program made to look as both systems
// start one. A standard descriptor that the caller closed is held, and a pipe without reader makes
// a write fail instead of ending the process with a signal.
#pragma once

// When descriptor fd (0 to 2) is closed, holds it on the null device, so that no file opened later
// takes its number (and with it the program's input or output); true when it was held now. A
// descriptor held before is open, so a second call answers false.
bool HoldClosedStandardDescriptor(int fd);

// Has a write to a pipe whose reader is gone fail with EPIPE instead of raising SIGPIPE: neither
// system has such a signal.
void IgnoreBrokenPipeSignal();
