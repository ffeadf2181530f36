// Block files: whole records straight between the caller's buffer and the system, no buffering.
// Holds only system-independent code; the system is reached through layer.h.
#include "platform/block_file.h"

#include "platform/io_failure.h"

namespace {

constexpr int kFailureNotOpen = 103;

void Record(IoCode code) {
  if (code != 0 && ioFailure == 0) ioFailure = code;
}

bool Ready(BlockFile& file) {
  if (ioFailure != 0) return false;
  if (!file.open) {
    ioFailure = kFailureNotOpen;
    return false;
  }
  return true;
}

void CloseIfOpen(BlockFile& file) {
  if (file.open) CloseBlockFile(file);
}

}  // namespace

void OpenBlockFile(BlockFile& file, const char* name, std::uint16_t recordSize, LinkRule links,
                   OpenAccess access) {
  CloseIfOpen(file);
  file.recordSize = recordSize;
  if (name[0] == '\0') {
    file.handle = kStandardInputHandle;
  } else {
    IoCode code = SystemOpen(name, access, links, file.handle);
    if (code != 0) {
      ioFailure = code;
      return;
    }
  }
  file.open = true;
}

void CreateBlockFile(BlockFile& file, const char* name, std::uint16_t recordSize, LinkRule links) {
  CloseIfOpen(file);
  file.recordSize = recordSize;
  if (name[0] == '\0') {
    file.handle = kStandardOutputHandle;
  } else {
    IoCode code = SystemCreate(name, links, file.handle);
    if (code != 0) {
      ioFailure = code;
      return;
    }
  }
  file.open = true;
}

void CreateNewBlockFile(BlockFile& file, const char* name, std::uint16_t recordSize,
                        LinkRule links) {
  CloseIfOpen(file);
  file.recordSize = recordSize;
  IoCode code = SystemCreateNew(name, links, file.handle);
  if (code != 0) {
    ioFailure = code;
    return;
  }
  file.open = true;
}

void ReadBlock(BlockFile& file, void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  if (!Ready(file)) return;
  std::uint32_t bytes = 0;
  Record(SystemRead(file.handle, buffer, count * file.recordSize, bytes));
  done = bytes / file.recordSize;
}

void WriteBlock(BlockFile& file, const void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  if (!Ready(file)) return;
  std::uint32_t bytes = 0;
  Record(SystemWrite(file.handle, buffer, count * file.recordSize, bytes));
  done = bytes / file.recordSize;
}

void CloseBlockFile(BlockFile& file) {
  if (!file.open) {
    Record(kFailureNotOpen);
    return;
  }
  if (!SystemIsStandardHandle(file.handle)) Record(SystemClose(file.handle));
  file.open = false;
}

bool IsOwnFile(const BlockFile& file) { return file.open && SystemIsOwnFile(file.handle); }

void CommitBlockFile(BlockFile& file) {
  if (Ready(file)) Record(SystemCommit(file.handle));
}

void CommitFolder() {
  if (ioFailure == 0) Record(SystemCommitFolder());
}

void RemoveFile(const char* name) {
  if (ioFailure == 0) Record(SystemDelete(name));
}

FileStamp ReadFileStamp(BlockFile& file) {
  FileStamp stamp = 0;
  if (!file.open || !SystemGetStamp(file.handle, stamp)) return 0;
  return stamp;
}

void WriteFileStamp(BlockFile& file, FileStamp stamp) {
  if (file.open) SystemSetStamp(file.handle, stamp);
}
