// POSIX helpers shared by both POSIX hosts: the emptying of an existing file by a create, made
// late. A file emptied and filled again costs this host's file system more (its blocks given up,
// then taken again) than one whose new bytes are written over the old ones and that is cut once,
// where the writing ended. So a create over a file only notes the cut, and the host makes it
// before anything of this process could see the old bytes behind the new ones: a read of the
// file, its date and time asked for or set, its size set, another open of it, the close of the
// handle, the end of the process. Other programs may see them until then, as they may see a file
// half written. Neither host moves a position but by reading and writing, so the writing of a
// created file ended at its position.
#pragma once

#include <sys/types.h>

// A cut to be made: the descriptor that a create gave, its file and the file's size before.
struct LateCut {
  int fd;
  off_t size;
  dev_t device;
  ino_t inode;
};

// Notes the cut of fd, which a create just opened on a regular file of size bytes (not 0), the
// file of device and inode; false when no more cuts can be noted: the caller then empties the
// file at once.
bool NoteLateCut(int fd, off_t size, dev_t device, ino_t inode);
// The first cut noted, for any file, or null when none is.
const LateCut* FirstLateCut();
// The cut noted for fd, or null.
const LateCut* LateCutOf(int fd);
// The first cut noted for the file of device and inode, or null.
const LateCut* LateCutOfFile(dev_t device, ino_t inode);
// Makes a noted cut: the file is cut at its descriptor's position when that is short of its size
// before. 0 when that is done, and the note is gone; otherwise the host's error number, and the
// note stays for another try.
int MakeLateCut(const LateCut& cut);
// Forgets a cut that cannot be made.
void ForgetLateCut(const LateCut& cut);
// Makes every noted cut, at the end of the process: a failure leaves that file as it is.
void MakeEveryLateCut();
