// Backups beside the targets: BackupName, FindRefusedBackup, BackUp.
#include "edit/backup.h"

#include "config/config_reader.h"
#include "edit/copy_back.h"
#include "edit/copy_record.h"
#include "edit/dry_run.h"
#include "edit/edit_pass.h"
#include "platform/block_file.h"
#include "platform/heap.h"
#include "platform/io_failure.h"
#include "platform/text_memory.h"

namespace {

constexpr char kBackupExtension[] = ".BAK";

// The targets whose backups this run has written.
const FileEntry** backedUp = nullptr;
std::size_t backedUpCount = 0;

// True when the files of the two names are one file, by whatever names or links; false when
// either cannot be opened. An empty name (standard input) is no file.
bool SameFileByName(const char* first, const char* second) {
  if (first[0] == '\0' || second[0] == '\0') return false;
  TextStream one;
  OpenText(one, first);
  if (TakeIoFailure() != 0) return false;
  bool same = ReachesSameFile(one, second);
  CloseText(one);
  TakeIoFailure();
  return same;
}

// True when the backup of entry i would lose the content of another file of the run, or share
// its name with the backup of a different target before it.
bool Refused(std::size_t i, const char* backup) {
  const char* target = files.At(i)->fileName;
  if (SameFileByName(backup, configFileName) || SameFileByName(backup, kTemporaryFile) ||
      SameFileByName(backup, kCopyRecordFile)) {
    return true;
  }
  for (std::size_t j = 0; j < files.Count(); ++j) {
    const char* other = files.At(j)->fileName;
    if (SameFileByName(backup, other)) return true;
    char otherBackup[kTextSize];
    if (j < i && BackupName(other, otherBackup) && SameFileByName(backup, otherBackup) &&
        !SameFileByName(target, other)) {
      return true;
    }
  }
  return false;
}

// Creates the backup of target as the run's own file; false when it cannot be made. Out of line,
// as RemoveBackup: the name's buffer is not on the stack while the bytes are copied.
[[gnu::noinline]] bool CreateBackup(BlockFile& file, const char* target) {
  char backup[kTextSize];
  BackupName(target, backup);
  CreateBlockFile(file, backup, 1, LinkRule::Refuse);
  return TakeIoFailure() == 0;
}

[[gnu::noinline]] void RemoveBackup(const char* target) {
  char backup[kTextSize];
  BackupName(target, backup);
  RemoveFile(backup);
  TakeIoFailure();
}

}  // namespace

bool BackupName(const char* target, char (&backup)[kTextSize]) {
  std::size_t length = std::strlen(target);
  std::size_t stem = length;
  for (std::size_t i = length; i > 0; --i) {
    char character = target[i - 1];
    if (character == '\\' || character == '/' || character == ':') break;
    if (character == '.') {
      stem = i - 1;
      break;
    }
  }
  if (stem + sizeof kBackupExtension > kTextSize) return false;
  std::memcpy(backup, target, stem);
  std::memcpy(backup + stem, kBackupExtension, sizeof kBackupExtension);
  return true;
}

bool FindRefusedBackup(char (&refused)[kTextSize]) {
  std::size_t count = files.Count();
  if (count == 0) return false;
  auto* made = static_cast<bool*>(GetMem(count * sizeof(bool)));
  bool found = false;
  for (std::size_t i = 0; i < count; ++i) made[i] = false;
  for (std::size_t i = 0; i < count && !found; ++i) {
    if (!BackupName(files.At(i)->fileName, refused)) {
      std::strcpy(refused, files.At(i)->fileName);
      found = true;
      break;
    }
    // A backup that is not there yet is made, so that the system tells which names reach it.
    BlockFile file;
    CreateNewBlockFile(file, refused, 1, LinkRule::Refuse);
    if (TakeIoFailure() == 0) {
      made[i] = true;
      CloseBlockFile(file);
      CheckIo();
    }
    found = Refused(i, refused);
  }
  for (std::size_t i = 0; i < count; ++i) {
    char backup[kTextSize];
    if (made[i] && BackupName(files.At(i)->fileName, backup)) RemoveFile(backup);
    TakeIoFailure();
  }
  FreeMem(made);
  return found;
}

bool BackUp(const FileEntry& entry, const TextStream& target) {
  if (backedUp == nullptr) {
    backedUp = static_cast<const FileEntry**>(GetMem(files.Count() * sizeof(const FileEntry*)));
  }
  for (std::size_t i = 0; i < backedUpCount; ++i) {
    if (ReachesSameFile(target, backedUp[i]->fileName)) return true;
  }
  BlockFile from;
  OpenBlockFile(from, entry.fileName, 1, LinkRule::Follow, OpenAccess::ReadOnly);
  CheckIo();
  BlockFile to;
  if (!CreateBackup(to, entry.fileName)) {
    CloseBlockFile(from);
    CheckIo();
    return false;
  }
  if (!CopyBlocks(from, to)) {
    RemoveBackup(entry.fileName);
    return false;
  }
  backedUp[backedUpCount++] = &entry;
  return true;
}
