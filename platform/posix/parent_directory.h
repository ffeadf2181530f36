// POSIX helpers shared by both POSIX hosts: whether the directory that would hold a named file
// exists, which tells a missing file from a missing path.
#pragma once

// True when the directory part of path (everything before its last slash; the current directory
// when it has none, the root for "/name") exists and is a directory.
bool ParentDirectoryExists(const char* path);
