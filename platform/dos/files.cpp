// The DOS layer's files over the handle calls, with the stored form of DOS's codes (a critical
// error as 150 plus its number). Supplies SystemOpen, SystemCreate, SystemRead, SystemWrite,
// SystemClose, SystemSameFile, SystemIsStandardHandle, SystemIsWriteThrough, SystemGetStamp,
// SystemSetStamp.
#include "platform/dos/dos_layer.h"
#include "platform/dos/host/services.h"
#include "platform/layer.h"

namespace {

constexpr dos::Handle kLastStandardHandle = dos::kStandardPrinter;
constexpr std::uint32_t kLargestTransfer = 0xFFFF;  // one call moves at most FFFFh bytes
constexpr IoCode kCriticalErrorBase = 150;

// The stored form of a DOS error: as DOS gives it, except that a call failed through the
// critical-error handler stores 150 plus the critical error number.
IoCode Stored(dos::ErrorCode error) {
  int critical = dos_layer::TakeCriticalError();
  if (error == dos::kFailOnCriticalError && critical >= 0) return kCriticalErrorBase + critical;
  return error;
}

// The DOS handle of a layer handle; false for a number that no DOS handle has.
bool DosHandle(FileHandle handle, dos::Handle& dosHandle) {
  if (handle > 0xFFFF) return false;
  dosHandle = static_cast<dos::Handle>(handle);
  return true;
}

dos::Links DosLinks(LinkRule links) {
  return links == LinkRule::Follow ? dos::Links::Follow : dos::Links::Refuse;
}

}  // namespace

IoCode SystemOpen(const char* name, OpenAccess access, LinkRule links, FileHandle& handle) {
  std::uint8_t mode = access == OpenAccess::ReadOnly ? dos::kAccessRead : dos::kAccessReadWrite;
  dos::Handle opened = 0;
  IoCode code =
      Stored(dos::OpenFile(name, mode | dos::kShareCompatibility, opened, DosLinks(links)));
  if (code == 0) handle = opened;
  return code;
}

IoCode SystemCreate(const char* name, LinkRule links, FileHandle& handle) {
  dos::Handle created = 0;
  IoCode code = Stored(dos::CreateFile(name, dos::kAttributeNormal, created, DosLinks(links)));
  if (code == 0) handle = created;
  return code;
}

IoCode SystemRead(FileHandle handle, void* buffer, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  dos::Handle dosHandle = 0;
  if (!DosHandle(handle, dosHandle)) return dos::kInvalidHandle;
  // Larger transfers go in pieces; a short piece (end of file, a console line) ends the read.
  while (done < count) {
    std::uint32_t piece = count - done < kLargestTransfer ? count - done : kLargestTransfer;
    std::uint16_t got = 0;
    IoCode code = Stored(dos::ReadFile(dosHandle, static_cast<char*>(buffer) + done,
                                       static_cast<std::uint16_t>(piece), got));
    done += got;
    if (code != 0) return code;
    if (got < piece) break;
  }
  return 0;
}

IoCode SystemWrite(FileHandle handle, const void* buffer, std::uint32_t count,
                   std::uint32_t& done) {
  done = 0;
  dos::Handle dosHandle = 0;
  if (!DosHandle(handle, dosHandle)) return dos::kInvalidHandle;
  while (done < count) {
    std::uint32_t piece = count - done < kLargestTransfer ? count - done : kLargestTransfer;
    std::uint16_t put = 0;
    IoCode code = Stored(dos::WriteFile(dosHandle, static_cast<const char*>(buffer) + done,
                                        static_cast<std::uint16_t>(piece), put));
    done += put;
    if (code != 0) return code;
    if (put < piece) break;  // the disk is full
  }
  return 0;
}

IoCode SystemClose(FileHandle handle) {
  dos::Handle dosHandle = 0;
  if (!DosHandle(handle, dosHandle)) return dos::kInvalidHandle;
  return Stored(dos::CloseFile(dosHandle));
}

bool SystemSameFile(FileHandle first, FileHandle second) {
  dos::Handle one = 0;
  dos::Handle other = 0;
  return DosHandle(first, one) && DosHandle(second, other) && dos::SameFile(one, other);
}

bool SystemIsStandardHandle(FileHandle handle) { return handle <= kLastStandardHandle; }

bool SystemIsWriteThrough(FileHandle handle) {
  dos::Handle dosHandle = 0;
  std::uint16_t information = 0;
  if (!DosHandle(handle, dosHandle)) return false;
  if (Stored(dos::GetDeviceInformation(dosHandle, information)) != 0) return false;
  return (information & dos::kDeviceIsCharacter) != 0;
}

bool SystemGetStamp(FileHandle handle, FileStamp& stamp) {
  dos::Handle dosHandle = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  if (!DosHandle(handle, dosHandle)) return false;
  if (Stored(dos::GetFileDateTime(dosHandle, time, date)) != 0) return false;
  stamp = (static_cast<FileStamp>(date) << 16) | time;
  return true;
}

void SystemSetStamp(FileHandle handle, FileStamp stamp) {
  dos::Handle dosHandle = 0;
  if (!DosHandle(handle, dosHandle)) return;
  Stored(dos::SetFileDateTime(dosHandle, static_cast<std::uint16_t>(stamp & 0xFFFF),
                              static_cast<std::uint16_t>(stamp >> 16)));
}
