// Files read and written in whole records, the removal of a file by its name, and the last-write
// date and time of an open file.
#pragma once

#include <cstdint>

#include "platform/layer.h"

struct BlockFile {
  FileHandle handle = 0;
  bool open = false;
  std::uint16_t recordSize = 1;
};

// Opens an existing file for reading and writing (with OpenAccess::ReadOnly for reading only); an
// empty name is standard input. With LinkRule::Refuse a name that is a symbolic link is refused
// (access denied) instead of followed.
void OpenBlockFile(BlockFile& file, const char* name, std::uint16_t recordSize,
                   LinkRule links = LinkRule::Follow, OpenAccess access = OpenAccess::ReadWrite);
// Creates or truncates a file for reading and writing; an empty name is standard output. With
// LinkRule::Refuse a name that is a symbolic link is refused (access denied) instead of followed.
void CreateBlockFile(BlockFile& file, const char* name, std::uint16_t recordSize,
                     LinkRule links = LinkRule::Follow);
// Creates a file that is not there, for reading and writing; where a file of that name is there,
// it is left as it is and the failure is recorded. With LinkRule::Refuse what is made is its
// owner's alone.
void CreateNewBlockFile(BlockFile& file, const char* name, std::uint16_t recordSize,
                        LinkRule links = LinkRule::Follow);
// Reads up to count records; done receives the number of whole records read.
void ReadBlock(BlockFile& file, void* buffer, std::uint32_t count, std::uint32_t& done);
// Writes count records; done receives the number of whole records the system took.
void WriteBlock(BlockFile& file, const void* buffer, std::uint32_t count, std::uint32_t& done);
void CloseBlockFile(BlockFile& file);
// True when the open file is one that only the running user can change (SystemIsOwnFile).
bool IsOwnFile(const BlockFile& file);
// Puts what was written to the file, its size and its date and time on the disk; a failure is
// recorded in ioFailure.
void CommitBlockFile(BlockFile& file);
// Puts the names made or removed in the current folder on the disk; a failure is recorded.
void CommitFolder();
// Removes the named file (a link itself, not its file); a failure is recorded in ioFailure.
void RemoveFile(const char* name);
// The last-write date and time of the open file, 0 when the system cannot give it.
FileStamp ReadFileStamp(BlockFile& file);
// Sets the last-write date and time of the open file; a failure is ignored.
void WriteFileStamp(BlockFile& file, FileStamp stamp);
