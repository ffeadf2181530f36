// Text streams: a 128-byte buffer per stream between the program's lines and the system's reads
// and writes. Holds only system-independent code; the system is reached through layer.h.
#include "platform/text_stream.h"

#include "platform/io_failure.h"
#include "platform/piece_scan.h"
#include "platform/text_memory.h"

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
  stream.begun = false;
  stream.crRead = false;
  stream.lfRead = false;
  stream.target = false;
  stream.markWaits = false;
}

// What a piece read before the text's first CR tells: at the start of a target's text, its
// byte-order mark, which is taken; whether a CR or an LF came. Kept out of the reading's way.
// True when a character waits: a piece of the byte-order mark alone leaves none, and the text
// ends there for its readers, as a file's on a disk does.
[[gnu::noinline]] bool WatchUntilFirstCr(TextStream& stream) {
  if (!stream.begun) {
    stream.begun = true;
    const unsigned char* mark = reinterpret_cast<const unsigned char*>(kByteOrderMark);
    if (stream.target && stream.end >= 3 && stream.buffer[0] == mark[0] &&
        stream.buffer[1] == mark[1] && stream.buffer[2] == mark[2]) {
      stream.position = 3;
      stream.markWaits = true;
    }
  }
  for (MarkWord word : stream.crs) {
    if (word != 0) stream.crRead = true;
  }
  if (!stream.crRead && std::memchr(stream.buffer, '\n', stream.end) != nullptr) {
    stream.lfRead = true;
  }
  return stream.position < stream.end;
}

// Reads a new piece into the used-up buffer and marks its CRs; false when none comes. A read that
// delivers nothing or fails ends the stream. Nothing behind a 1Ah is ever taken, so a piece is
// kept only up to its first 1Ah: a 1Ah in the buffer is always its last character.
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
  stream.end = static_cast<std::uint16_t>(ScanPiece(stream.buffer, done, stream.crs));
  if (!stream.crRead) return WatchUntilFirstCr(stream);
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

// Writes count characters of the stream from characters, as the stream's buffer is written out.
void WriteCharacters(TextStream& stream, const unsigned char* characters, std::uint32_t count) {
  std::uint32_t done = 0;
  IoCode code = SystemWrite(stream.handle, characters, count, done);
  if (code != 0) {
    Record(code);
  } else if (done < count && !stream.writeThrough) {
    Record(kFailureDiskFull);
  }
}

void WriteOut(TextStream& stream) {
  if (stream.position == 0) return;
  WriteCharacters(stream, stream.buffer, stream.position);
  stream.position = 0;
}

void Put(TextStream& stream, unsigned char character) {
  stream.buffer[stream.position++] = character;
  if (stream.position == kStreamBufferSize) WriteOut(stream);
}

// Appends count characters, at most a buffer's worth, as Put does one by one: a buffer that fills
// is written out at once. What follows a failed write is dropped.
[[gnu::always_inline]] inline void PutRunHere(TextStream& stream, const unsigned char* characters,
                                              std::size_t count) {
  if (ioFailure != 0) return;
  std::size_t room = kStreamBufferSize - stream.position;
  if (count >= room) {
    if (stream.position == 0) {
      // A whole buffer's worth into an empty buffer: written from where it is.
      WriteCharacters(stream, characters, kStreamBufferSize);
    } else {
      // memmove, not memcpy: for the rest of the buffer the compiler would copy in its own
      // loop, where the library's copy takes a few instructions.
      std::memmove(stream.buffer + stream.position, characters, room);
      stream.position = kStreamBufferSize;
      WriteOut(stream);
    }
    if (ioFailure != 0 || count == room) return;
    characters += room;
    count -= room;
  }
  std::memcpy(stream.buffer + stream.position, characters, count);
  stream.position = static_cast<std::uint16_t>(stream.position + count);
}

// PutRunHere, out of line: for every place but the copy's own loop.
void PutRun(TextStream& stream, const unsigned char* characters, std::size_t count) {
  PutRunHere(stream, characters, count);
}

// Appends to line, which holds count characters, as many of length characters as fit within
// limit; returns the new count.
std::size_t Keep(char* line, std::size_t count, std::size_t limit, const unsigned char* characters,
                 std::size_t length) {
  std::size_t kept = length < limit - count ? length : limit - count;
  std::memcpy(line + count, characters, kept);
  return count + kept;
}

// The test with which CopyLine copies one line: it keeps the line, terminated, in the room that
// the context names, and stops.
struct LineRoom {
  char* line;
};
bool KeepAndStop(TextStream&, const char* text, std::size_t length, const void* context) {
  char* line = static_cast<const LineRoom*>(context)->line;
  std::memmove(line, text, length);  // text may already be there
  line[length] = '\0';
  return true;
}

// Whether test asks stopsAfter about a line of length characters at text: not when the first
// character rules the line out.
inline bool Takes(const LineTest& test, const char* text, std::size_t length) {
  return !test.byFirstCharacter ||
         (length > 0 && (text[0] == test.firstCharacters[0] || text[0] == test.firstCharacters[1]));
}

// The answer of test about a line of length characters at text.
bool StopsAfter(const LineTest& test, TextStream& source, const char* text, std::size_t length) {
  return Takes(test, text, length) && test.stopsAfter(source, text, length, test.context);
}

// The number of characters at the start of the waiting characters (the rest of the buffer)
// before the first CR or 1Ah among them. A 1Ah can only be the last of them.
std::size_t RunBeforeLineEnd(const unsigned char* run, std::size_t waiting) {
  const void* lineEnd = std::memchr(run, '\r', waiting);
  if (lineEnd != nullptr) return static_cast<const unsigned char*>(lineEnd) - run;
  return run[waiting - 1] == kEndOfText ? waiting - 1 : waiting;
}

// The number of the lowest bit that is set in bits, which is not 0.
inline unsigned LowestBit(MarkWord bits) {
  if constexpr (sizeof(MarkWord) == sizeof(unsigned long long)) {
    return static_cast<unsigned>(__builtin_ctzll(bits));
  } else {
    return static_cast<unsigned>(__builtin_ctz(bits));
  }
}

// The CRs of the read buffer from a place on, one after the other (its marks, TextStream::crs).
// Only CRs before the buffer's end are marked.
class CrCursor {
 public:
  CrCursor(const TextStream& stream, const unsigned char* from) {
    std::size_t at = from - stream.buffer;
    word_ = stream.crs + at / kMarkBits;
    lastWord_ = stream.crs + kMarkWords - 1;
    base_ = stream.buffer + at / kMarkBits * kMarkBits;
    bits_ = *word_ & (~MarkWord{0} << (at % kMarkBits));
  }

  // The next CR, or null when none follows.
  const unsigned char* Next() {
    while (bits_ == 0) {
      if (word_ == lastWord_) return nullptr;
      bits_ = *++word_;
      base_ += kMarkBits;
    }
    const unsigned char* found = base_ + LowestBit(bits_);
    bits_ &= bits_ - 1;  // that one is taken
    return found;
  }

 private:
  const MarkWord* word_;
  const MarkWord* lastWord_;
  const unsigned char* base_;  // the character of the word's lowest bit
  MarkWord bits_;              // the word's CRs not yet taken
};

// Whether the line that ends at lineEnd (a CR, or null for none) ends in CR LF with more of the
// buffer, which ends at end, behind it than its last character.
inline bool EndsInPiece(const unsigned char* lineEnd, const unsigned char* end) {
  return lineEnd != nullptr && lineEnd + 3 < end && lineEnd[1] == '\n';
}

// The test of a line that ends in CR LF in the buffer, before after: the run of copied characters
// goes over first when it fills destination's buffer, so that a write comes before a read that the
// test may make. True when the copy stops after the line; the rest of the run has then gone over.
bool TestLine(TextStream& source, TextStream& destination, const unsigned char*& run,
              const unsigned char* after, const char* text, std::size_t length,
              const LineTest& test) {
  if (static_cast<std::size_t>(after - run) >= kStreamBufferSize - destination.position) {
    PutRun(destination, run, after - run);
    run = after;
    if (ioFailure != 0) return false;
  }
  source.position = static_cast<std::uint16_t>(after - source.buffer);
  if (!test.stopsAfter(source, text, length, test.context)) return false;
  PutRun(destination, run, after - run);
  return true;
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

void OpenTarget(TextStream& stream, const char* name) {
  OpenText(stream, name);
  stream.target = true;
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

bool IsDiskFile(const TextStream& stream) {
  return stream.mode != StreamMode::Closed && SystemIsDiskFile(stream.handle);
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
  line[0] = '\0';
  if (ReadyForReading(source) && ReadyForWriting(destination) && !AtEnd(source)) {
    LineRoom room{line};
    LineTest keep{KeepAndStop, &room, false, {}};
    // A failure ends the copy before the line is kept: it gives an empty line, not the part of
    // it that was put together.
    if (!CopyLinesUntil(source, destination, line, limit, &keep)) line[0] = '\0';
    return;
  }
  WriteLineEnd(destination);
}

bool CopyLinesUntil(TextStream& source, TextStream& destination, char* line, std::size_t limit,
                    const LineTest* test) {
  bool atEnd = AtEnd(source);
  if (source.markWaits && ReadyForWriting(destination)) {
    TakeByteOrderMark(source);
    PutRun(destination, reinterpret_cast<const unsigned char*>(kByteOrderMark), 3);
  }
  if (atEnd || !ReadyForWriting(destination)) return false;
  // The copied characters from run up to the position have not yet been put to destination. They
  // go over together before a read refills the buffer and, when lines are tested, before the
  // test of a line that fills destination's buffer, so that the writes, the reads and the tests
  // come in the order of a copy line by line.
  const unsigned char* run = source.buffer + source.position;
  // For the test, a line that does not lie whole in the buffer is put together in line, unless
  // its first character already rules it out.
  std::size_t count = 0;
  bool continued = false;  // the line at the position began in an earlier piece
  bool kept = false;       // and is put together in line
  for (;;) {
    // A character waits here: the start of a line, or the rest of one begun in the last piece.
    const unsigned char* next = source.buffer + source.position;
    const unsigned char* end = source.buffer + source.end;
    CrCursor crs(source, next);
    const unsigned char* lineEnd = crs.Next();
    // Lines that end in CR LF with more of the buffer behind them than its last character (the
    // only place of a 1Ah): their line ends go over with the run, and their tests read nothing.
    if (!destination.writeThrough) {
      if (test == nullptr) {
        while (EndsInPiece(lineEnd, end)) {
          next = lineEnd + 2;
          lineEnd = crs.Next();
        }
      } else {
        if (continued && EndsInPiece(lineEnd, end)) {
          // The line begun in the last piece, put together in line if its test asks for it.
          continued = false;
          if (kept) count = Keep(line, count, limit, next, lineEnd - next);
          if (kept && Takes(*test, line, count)) {
            if (TestLine(source, destination, run, lineEnd + 2, line, count, *test)) return true;
            if (ioFailure != 0) return false;
          }
          count = 0;
          next = lineEnd + 2;
          lineEnd = crs.Next();
        }
        // Most lines are ruled out by their first character, which is looked at first.
        const bool byFirst = test->byFirstCharacter;
        const unsigned char first = test->firstCharacters[0];
        const unsigned char otherFirst = test->firstCharacters[1];
        while (EndsInPiece(lineEnd, end)) {
          if (!byFirst || ((*next == first || *next == otherFirst) && next != lineEnd)) {
            std::size_t length = lineEnd - next;
            if (length > limit) length = limit;
            const char* text = reinterpret_cast<const char*>(next);
            if (Takes(*test, text, length)) {
              if (TestLine(source, destination, run, lineEnd + 2, text, length, *test)) return true;
              if (ioFailure != 0) return false;
            }
          }
          next = lineEnd + 2;
          lineEnd = crs.Next();
        }
      }
      source.position = static_cast<std::uint16_t>(next - source.buffer);
    }
    if (lineEnd == nullptr) {
      // The line goes on in the next piece, or ends with the text: at a 1Ah (which can only be the
      // buffer's last character), or where no piece follows.
      const unsigned char* textEnd = end[-1] == kEndOfText ? end - 1 : end;
      if (!continued) {
        std::size_t length = textEnd - next;
        kept = test != nullptr &&
               Takes(*test, reinterpret_cast<const char*>(next), length < limit ? length : limit);
      }
      if (kept) count = Keep(line, count, limit, next, textEnd - next);
      PutRunHere(destination, run, textEnd - run);
      source.position = static_cast<std::uint16_t>(textEnd - source.buffer);
      if (textEnd == end && ReadPiece(source)) {
        run = source.buffer;
        continued = true;
        continue;
      }
      WriteLineEnd(destination);
      return ioFailure == 0 && kept && StopsAfter(*test, source, line, count);
    }
    bool asked = test != nullptr && (!continued || kept);
    if (asked) count = Keep(line, count, limit, next, lineEnd - next);
    if (lineEnd + 1 < end && lineEnd[1] == '\n' && !destination.writeThrough) {
      // CR LF at the end of the buffer or before its 1Ah: the line end goes over with the run.
      source.position = static_cast<std::uint16_t>(lineEnd + 2 - source.buffer);
    } else {
      // CR alone, or CR as the last character with its LF (if any) in the next piece, or a stream
      // written through: the line end is written as WriteLineEnd writes it.
      PutRun(destination, run, lineEnd - run);
      source.position = static_cast<std::uint16_t>(lineEnd + 1 - source.buffer);
      if (CharacterWaits(source) && source.buffer[source.position] == '\n') ++source.position;
      WriteLineEnd(destination);
      run = source.buffer + source.position;
    }
    if (ioFailure != 0) return false;
    continued = false;
    if (asked) {
      PutRun(destination, run, source.buffer + source.position - run);
      if (ioFailure != 0) return false;
      bool stop = StopsAfter(*test, source, line, count);
      run = source.buffer + source.position;  // the test may have read the next piece
      if (stop) return true;
    }
    count = 0;
    // The next line, if the text goes on.
    if (source.position == source.end) {
      PutRun(destination, run, source.buffer + source.position - run);
      if (!ReadPiece(source)) return false;
      run = source.buffer;
    }
    if (source.buffer[source.position] == kEndOfText) {
      PutRun(destination, run, source.buffer + source.position - run);
      return false;
    }
  }
}

std::size_t TakeLineRun(TextStream& stream, const unsigned char*& run) {
  if (!ReadyForReading(stream) || !CharacterWaits(stream)) return 0;
  run = stream.buffer + stream.position;
  std::size_t length = RunBeforeLineEnd(run, stream.end - stream.position);
  stream.position = static_cast<std::uint16_t>(stream.position + length);
  return length;
}

LineEnd TakeLineEnd(TextStream& stream) {
  if (!ReadyForReading(stream) || !CharacterWaits(stream) ||
      stream.buffer[stream.position] != '\r') {
    return LineEnd::None;
  }
  ++stream.position;
  if (!CharacterWaits(stream) || stream.buffer[stream.position] != '\n') return LineEnd::Cr;
  ++stream.position;
  return LineEnd::CrLf;
}

bool AtEndOfTextCharacter(const TextStream& stream) {
  return stream.mode == StreamMode::Reading && stream.position < stream.end &&
         stream.buffer[stream.position] == kEndOfText;
}

bool TakeByteOrderMark(TextStream& stream) {
  if (!stream.begun && ReadyForReading(stream)) CharacterWaits(stream);
  bool waits = stream.markWaits;
  stream.markWaits = false;
  return waits;
}

bool LineEndsAreLfAlone(const TextStream& stream) { return stream.lfRead && !stream.crRead; }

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

void CommitText(TextStream& stream) {
  if (!ReadyForWriting(stream)) return;
  WriteOut(stream);
  if (ioFailure == 0) Record(SystemCommit(stream.handle));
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
