// POSIX helpers shared by both POSIX hosts: the identity of an open file, whatever names or links
// led to it.
#pragma once

// True when the two open descriptors reach the same file (device and inode, through hostCalls);
// false when either cannot be asked.
bool SameHostFile(int first, int second);
