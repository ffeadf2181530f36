// The record of a copy-back under way: WriteCopyRecord, ReadCopyRecord, RemoveCopyRecord.
// The record's bytes: the mark, the target's name, CR LF, the name's length in decimal, a blank,
// the check (CRC-16 of everything before it) in four hexadecimal digits, CR LF and 1Ah.
#include "edit/copy_record.h"

#include <cstdint>

#include "edit/edit_pass.h"
#include "platform/block_file.h"
#include "platform/io_failure.h"
#include "platform/messages.h"
#include "platform/text_memory.h"

namespace {

constexpr char kMark[] = "Talvek.TMP auf\r\n";
constexpr std::size_t kMarkLength = sizeof kMark - 1;
constexpr char kEndOfText = 0x1A;
constexpr IoCode kFailureNotFound = 2;
constexpr IoCode kFailureAccessDenied = 5;
constexpr IoCode kFailureDiskFull = 101;
constexpr int kExitUntrusted = 255;
// The mark, a name of 255 characters, and the rest: less than this.
constexpr std::size_t kRecordRoom = 320;

bool removed = false;

bool SameBytes(const char* first, const char* second, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (first[i] != second[i]) return false;
  }
  return true;
}

// CRC-16 with the polynomial 1021h, starting from FFFFh.
std::uint16_t Check(const char* bytes, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

// The record of target in record; returns its length.
std::size_t BuildRecord(const char* target, char (&record)[kRecordRoom]) {
  std::size_t nameLength = std::strlen(target);
  std::size_t length = 0;
  auto append = [&](const char* text, std::size_t count) {
    std::memcpy(record + length, text, count);
    length += count;
  };
  append(kMark, kMarkLength);
  append(target, nameLength);
  append("\r\n", 2);
  char digits[12];
  int count = FormatDecimal(static_cast<std::uint32_t>(nameLength), 1, digits);
  append(digits, static_cast<std::size_t>(count));
  append(" ", 1);
  char check[4];
  FormatHex(Check(record, length), 4, check);
  append(check, 4);
  append("\r\n", 2);
  append(&kEndOfText, 1);
  return length;
}

// True when target reaches the temporary file or the record, by whatever name or link: finishing
// such a record would copy the temporary file over itself or over the record.
bool NamesOwnFile(const char* target) {
  TextStream named;
  OpenText(named, target);
  if (TakeIoFailure() != 0) return false;
  bool own = ReachesSameFile(named, kTemporaryFile, LinkRule::Refuse) ||
             ReachesSameFile(named, kCopyRecordFile, LinkRule::Refuse);
  CloseText(named);
  TakeIoFailure();
  return own;
}

}  // namespace

void RefuseUntrusted(const char* name) {
  WriteMessageLine(message::kUntrusted, name);
  EndProgram(kExitUntrusted);
}

void WriteCopyRecord(const char* target) {
  char record[kRecordRoom];
  std::size_t length = BuildRecord(target, record);
  BlockFile file;
  removed = false;
  // The record is made new: one that is there (a record left by a run that was ended, or a file
  // that is no record) is emptied instead.
  CreateNewBlockFile(file, kCopyRecordFile, 1, LinkRule::Refuse);
  if (TakeIoFailure() != 0) CreateBlockFile(file, kCopyRecordFile, 1, LinkRule::Refuse);
  CheckIo();
  std::uint32_t written = 0;
  WriteBlock(file, record, static_cast<std::uint32_t>(length), written);
  IoCode code = TakeIoFailure();
  if (code == 0 && written != length) code = kFailureDiskFull;
  if (code == 0) {
    CommitBlockFile(file);
    code = TakeIoFailure();
  }
  CloseBlockFile(file);
  IoCode closed = TakeIoFailure();
  if (code == 0) code = closed;
  if (code != 0) {
    // What was written of it is no record: it goes before the failure is reported, so that none
    // is left. Nothing has changed the target yet.
    RemoveFile(kCopyRecordFile);
    TakeIoFailure();
    ioFailure = code;
    CheckIo();
  }
  // The record's name, and that of a temporary file made in this run, beside it.
  CommitFolder();
  CheckIo();
}

bool ReadCopyRecord(char (&target)[kTextSize]) {
  BlockFile file;
  OpenBlockFile(file, kCopyRecordFile, 1, LinkRule::Refuse);
  IoCode code = TakeIoFailure();
  if (code == kFailureNotFound) return false;
  // Read-only, a link, a FIFO, a folder, a device, another user's, or one that others may write:
  // no record of the running user's runs.
  if (code == kFailureAccessDenied || (code == 0 && !IsOwnFile(file))) {
    RefuseUntrusted(kCopyRecordFile);
  }
  ioFailure = code;
  CheckIo();
  char found[kRecordRoom];
  std::uint32_t length = 0;
  ReadBlock(file, found, sizeof found, length);
  CheckIo();
  CloseBlockFile(file);
  CheckIo();

  // Whole only when it is exactly the record of the name it holds.
  if (length <= kMarkLength || !SameBytes(found, kMark, kMarkLength)) return false;
  const char* name = found + kMarkLength;
  const char* nameEnd = static_cast<const char*>(std::memchr(name, '\r', length - kMarkLength));
  if (nameEnd == nullptr) return false;
  std::size_t nameLength = static_cast<std::size_t>(nameEnd - name);
  if (nameLength == 0 || nameLength >= kTextSize) return false;
  char expected[kRecordRoom];
  std::memcpy(target, name, nameLength);
  target[nameLength] = '\0';
  if (std::strlen(target) != nameLength) return false;
  std::size_t expectedLength = BuildRecord(target, expected);
  bool whole = expectedLength == length && SameBytes(expected, found, length);
  if (!whole) {
    target[0] = '\0';
    return false;
  }
  if (NamesOwnFile(target)) RefuseUntrusted(kCopyRecordFile);
  return true;
}

void RemoveCopyRecord() {
  RemoveFile(kCopyRecordFile);
  CheckIo();
  // A removal lost to a power cut would bring back a record of a finished copy-back.
  CommitFolder();
  CheckIo();
  removed = true;
}

bool CopyRecordRemoved() { return removed; }
