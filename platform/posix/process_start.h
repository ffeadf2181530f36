// POSIX helpers shared by both POSIX hosts: the start of a program made to look as both systems
// start one. A standard descriptor that the caller closed is held, and neither a pipe without
// reader nor the host's file-size limit ends the process with a signal: the write fails instead.
#pragma once

// When descriptor fd (0 to 2) is closed, holds it on the null device, so that no file opened later
// takes its number (and with it the program's input or output); true when it was held now. A
// descriptor held before is open, so a second call answers false.
bool HoldClosedStandardDescriptor(int fd);

// Has a write to a pipe whose reader is gone fail with EPIPE instead of raising SIGPIPE: neither
// system has such a signal.
void IgnoreBrokenPipeSignal();

// Has a write beyond the host's limit on the size of a file fail with EFBIG instead of raising
// SIGXFSZ: neither system has such a signal, and the write is then a full disk's (full_disk.h).
void IgnoreFileSizeSignal();
