// The copy-back in blocks of 2048 bytes: CopyFile, CopyBlocks.
#include "edit/copy_back.h"

#include "platform/block_file.h"
#include "platform/io_failure.h"
#include "platform/process.h"
#include "platform/text_memory.h"

namespace {

constexpr std::uint32_t kBlockSize = 2048;

}  // namespace

int CopyFile(const char* source, const char* destination) {
  if (std::strcmp(source, destination) == 0) return kCopySameName;
  BlockFile from;
  BlockFile to;
  OpenBlockFile(from, source, 1, LinkRule::Refuse);
  if (TakeIoFailure() != 0) return kCopySourceNotOpened;
  CreateBlockFile(to, destination, 1);
  if (TakeIoFailure() != 0) {
    CloseBlockFile(from);
    TakeIoFailure();
    return kCopyDestinationNotCreated;
  }
  return CopyBlocks(from, to) ? kCopyDone : kCopyDiskFull;
}

bool CopyBlocks(BlockFile& from, BlockFile& to) {
  unsigned char block[kBlockSize];
  std::uint32_t read = 0;
  std::uint32_t written = 0;
  do {
    ReadBlock(from, block, kBlockSize, read);
    CheckIo();
    WriteBlock(to, block, read, written);
    CheckIo();
  } while (read != 0 && written == read);

  // The stamp is set through the handle that wrote the destination: no later write changes it,
  // and the close keeps it.
  WriteFileStamp(to, ReadFileStamp(from));
  // The whole target, its date and time too, is on the disk before its record can go.
  if (written == read) CommitBlockFile(to);
  CheckIo();
  CloseBlockFile(from);
  CheckIo();
  CloseBlockFile(to);
  // A target that the system lost bytes of at its close was filled only in part.
  if (ioFailure == kIoDiskFull) {
    TakeIoFailure();
    return false;
  }
  CheckIo();
  return written == read;
}
