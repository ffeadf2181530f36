// Text streams: a 128-byte buffer per stream between the program's lines and the system's reads
// and writes. Holds only system-independent code; the system is reached through layer.h.
#include "platform/text_stream.h"

#include <cstring>

#include "platform/io_failure.h"

TextStream standardInput;
TextStream standardOutput;

namespace {

constexpr unsigned char kEndOfText = 0x1A;
constexpr int kFailureDiskFull = 101;
constexpr int kFailureNotOpen = 103;
constexpr int kFailureNotForReading = 104;
constexpr int kFailureNotForWriting = 105;

void Record(IoCode code) {
  if (code != 0 && ioFailure == 0) ioFailure = code;
}

void ResetBuffer(TextStream& stream) {
  stream.position = 0;
  stream.end = 0;
  stream.ended = false;
}

// Reads a new piece into the used-up buffer; false when none comes. A read that delivers nothing
// or fails ends the stream. Nothing behind a 1Ah is ever taken, so a piece is kept only up to its
// first 1Ah: a 1Ah in the buffer is always its last character.
bool ReadPiece(TextStream& stream) {
  if (stream.ended || ioFailure != 0) return false;
  std::uint32_t done = 0;
  IoCode code = SystemRead(stream.handle, stream.buffer, kStreamBufferSize, done);
  stream.position = 0;
  if (code != 0 || done == 0) {
    if (code != 0) ioFailure = code;
    stream.end = 0;
    stream.ended = true;
    return false;
  }
  const void* textEnd = std::memchr(stream.buffer, kEndOfText, done);
  if (textEnd != nullptr) done = static_cast<const unsigned char*>(textEnd) - stream.buffer + 1;
  stream.end = static_cast<std::uint16_t>(done);
  return true;
}

// True when a character waits at the buffer position, reading a new piece if the buffer is used
// up.
inline bool CharacterWaits(TextStream& stream) {
  return stream.position < stream.end || ReadPiece(stream);
}

bool ReadyForReading(TextStream& stream) {
  if (ioFailure != 0) return false;
  if (stream.mode != StreamMode::Reading) {
    ioFailure = kFailureNotForReading;
    return false;
  }
  return true;
}

bool ReadyForWriting(TextStream& stream) {
  if (ioFailure != 0) return false;
  if (stream.mode != StreamMode::Writing) {
    ioFailure = kFailureNotForWriting;
    return false;
  }
  return true;
}

void WriteOut(TextStream& stream) {
  if (stream.position == 0) return;
  std::uint32_t done = 0;
  IoCode code = SystemWrite(stream.handle, stream.buffer, stream.position, done);
  if (code != 0) {
    Record(code);
  } else if (done < stream.position && !stream.writeThrough) {
    Record(kFailureDiskFull);
  }
  stream.position = 0;
}

void Put(TextStream& stream, unsigned char character) {
  stream.buffer[stream.position++] = character;
  if (stream.position == kStreamBufferSize) WriteOut(stream);
}

// Appends count characters as Put does one by one: every buffer that fills is written out at
// once. What follows a failed write is dropped.
void PutRun(TextStream& stream, const unsigned char* characters, std::size_t count) {
  std::size_t room = kStreamBufferSize - stream.position;
  if (count < room && ioFailure == 0) {
    std::memcpy(stream.buffer + stream.position, characters, count);
    stream.position = static_cast<std::uint16_t>(stream.position + count);
    return;
  }
  while (count >= room && ioFailure == 0) {
    std::memcpy(stream.buffer + stream.position, characters, room);
    stream.position = kStreamBufferSize;
    WriteOut(stream);
    characters += room;
    count -= room;
    room = kStreamBufferSize;
  }
  if (ioFailure != 0) return;
  std::memcpy(stream.buffer + stream.position, characters, count);
  stream.position = static_cast<std::uint16_t>(stream.position + count);
}

// The number of characters at the start of the waiting characters (the rest of the buffer)
// before the first CR or 1Ah among them. A 1Ah can only be the last of them.
std::size_t RunBeforeLineEnd(const unsigned char* run, std::size_t waiting) {
  const void* lineEnd = std::memchr(run, '\r', waiting);
  if (lineEnd != nullptr) return static_cast<const unsigned char*>(lineEnd) - run;
  return run[waiting - 1] == kEndOfText ? waiting - 1 : waiting;
}

void CloseIfOpen(TextStream& stream) {
  if (stream.mode != StreamMode::Closed) CloseText(stream);
}

}  // namespace

void OpenText(TextStream& stream, const char* name, LinkRule links) {
  CloseIfOpen(stream);
  ResetBuffer(stream);
  stream.writeThrough = false;
  if (name[0] == '\0') {
    stream.handle = kStandardInputHandle;
  } else {
    IoCode code = SystemOpen(name, OpenAccess::ReadOnly, links, stream.handle);
    if (code != 0) {
      ioFailure = code;
      return;
    }
  }
  stream.mode = StreamMode::Reading;
}

void CreateText(TextStream& stream, const char* name, LinkRule links) {
  CloseIfOpen(stream);
  ResetBuffer(stream);
  if (name[0] == '\0') {
    stream.handle = kStandardOutputHandle;
  } else {
    IoCode code = SystemCreate(name, links, stream.handle);
    if (code != 0) {
      ioFailure = code;
      return;
    }
  }
  stream.writeThrough = SystemIsWriteThrough(stream.handle);
  stream.mode = StreamMode::Writing;
}

bool SameFile(const TextStream& first, const TextStream& second) {
  return first.mode != StreamMode::Closed && second.mode != StreamMode::Closed &&
         SystemSameFile(first.handle, second.handle);
}

bool AtEnd(TextStream& stream) {
  if (stream.position < stream.end && stream.mode == StreamMode::Reading && ioFailure == 0) {
    return stream.buffer[stream.position] == kEndOfText;
  }
  if (!ReadyForReading(stream)) return true;
  return !CharacterWaits(stream) || stream.buffer[stream.position] == kEndOfText;
}

void ReadLine(TextStream& stream, char* buffer, std::size_t limit) {
  std::size_t count = 0;
  if (ReadyForReading(stream)) {
    while (count < limit && CharacterWaits(stream)) {
      unsigned char character = stream.buffer[stream.position];
      if (character == '\r' || character == kEndOfText) break;
      buffer[count++] = static_cast<char>(character);
      ++stream.position;
    }
    // The rest of the line and its line end: up to and including CR, and an LF right after it.
    while (CharacterWaits(stream) && stream.buffer[stream.position] != kEndOfText) {
      unsigned char character = stream.buffer[stream.position++];
      if (character == '\r') {
        if (CharacterWaits(stream) && stream.buffer[stream.position] == '\n') ++stream.position;
        break;
      }
    }
  }
  buffer[count] = '\0';
}

void CopyLine(TextStream& source, TextStream& destination, char* line, std::size_t limit) {
  std::size_t count = 0;
  if (ReadyForReading(source) && ReadyForWriting(destination)) {
    // Most lines lie whole in the buffer, CR LF included: they go over in one run with their line
    // end, and no read is needed on the way.
    const unsigned char* run = source.buffer + source.position;
    std::size_t waiting = source.end - source.position;
    const void* lineEnd = waiting > 1 ? std::memchr(run, '\r', waiting - 1) : nullptr;
    if (lineEnd != nullptr && static_cast<const unsigned char*>(lineEnd)[1] == '\n') {
      std::size_t length = static_cast<const unsigned char*>(lineEnd) - run;
      count = length < limit ? length : limit;
      std::memcpy(line, run, count);
      line[count] = '\0';
      source.position = static_cast<std::uint16_t>(source.position + length + 2);
      if (destination.position + length + 2 < kStreamBufferSize) {
        std::memcpy(destination.buffer + destination.position, run, length + 2);
        destination.position = static_cast<std::uint16_t>(destination.position + length + 2);
        if (destination.writeThrough) WriteOut(destination);
      } else {
        PutRun(destination, run, length);
        WriteLineEnd(destination);
      }
      return;
    }
    // Otherwise in runs, each what waits in the buffer before the line end or 1Ah.
    while (CharacterWaits(source)) {
      run = source.buffer + source.position;
      waiting = source.end - source.position;
      std::size_t length = RunBeforeLineEnd(run, waiting);
      std::size_t kept = length < limit - count ? length : limit - count;
      std::memcpy(line + count, run, kept);
      count += kept;
      PutRun(destination, run, length);
      source.position = static_cast<std::uint16_t>(source.position + length);
      if (length == waiting) continue;
      // The line end: CR, with the LF right after it; a 1Ah stays where it is.
      if (run[length] == '\r') {
        ++source.position;
        if (CharacterWaits(source) && source.buffer[source.position] == '\n') ++source.position;
      }
      break;
    }
  }
  line[count] = '\0';
  WriteLineEnd(destination);
}

void WriteText(TextStream& stream, const char* text) {
  if (!ReadyForWriting(stream) || text == nullptr) return;
  for (const char* next = text; *next != '\0' && ioFailure == 0; ++next) {
    Put(stream, static_cast<unsigned char>(*next));
  }
}

void WriteChar(TextStream& stream, char character) {
  if (ReadyForWriting(stream)) Put(stream, static_cast<unsigned char>(character));
}

void WriteNumber(TextStream& stream, long number) {
  char digits[24];
  int count = 0;
  // Digits from the lowest up, each taken from a non-positive remainder so that the most
  // negative number needs no special case.
  long rest = number < 0 ? number : -number;
  do {
    digits[count++] = static_cast<char>('0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (number < 0) WriteChar(stream, '-');
  while (count > 0) WriteChar(stream, digits[--count]);
}

void EndOutput(TextStream& stream) {
  if (ReadyForWriting(stream) && stream.writeThrough) WriteOut(stream);
}

void WriteLineEnd(TextStream& stream) {
  if (!ReadyForWriting(stream)) return;
  Put(stream, '\r');
  Put(stream, '\n');
  if (stream.writeThrough && ioFailure == 0) WriteOut(stream);
}

void CloseText(TextStream& stream) {
  if (stream.mode == StreamMode::Closed) {
    Record(kFailureNotOpen);
    return;
  }
  if (stream.mode == StreamMode::Writing && ioFailure == 0) WriteOut(stream);
  if (!SystemIsStandardHandle(stream.handle)) Record(SystemClose(stream.handle));
  stream.mode = StreamMode::Closed;
  ResetBuffer(stream);
}
