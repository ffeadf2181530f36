// Line-oriented text files and the two standard streams, with the line rules of the system:
// a line ends with CR LF or CR alone, 1Ah ends a text, lines are written with CR LF.
// No system is named here; the streams reach the system through the layer (layer.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/layer.h"
#include "platform/piece_scan.h"  // kStreamBufferSize and the marks of a piece

enum class StreamMode : std::uint8_t { Closed, Reading, Writing };

struct TextStream {
  FileHandle handle = 0;
  StreamMode mode = StreamMode::Closed;
  bool writeThrough = false;   // written out at the end of every output statement
  std::uint16_t position = 0;  // next character to take, or next free place when writing
  std::uint16_t end = 0;       // number of valid characters when reading
  bool ended = false;          // a read delivered nothing or failed: no more reads are made
  // What the reads have seen of the text: a piece of it, a CR, and (before the first CR) an LF.
  bool begun = false;
  bool crRead = false;
  bool lfRead = false;
  bool target = false;     // opened by OpenTarget
  bool markWaits = false;  // its text began with a byte-order mark, not yet taken by the caller
  unsigned char buffer[kStreamBufferSize] = {};
  // When reading: bit i % kMarkBits of crs[i / kMarkBits] is set when character i of the buffer,
  // before its end, is a CR.
  MarkWord crs[kMarkWords] = {};
};

extern TextStream standardInput;
extern TextStream standardOutput;

// Opens an existing file for reading; an empty name is standard input.
void OpenText(TextStream& stream, const char* name, LinkRule links = LinkRule::Follow);
// Opens a target file as OpenText does, for the rule of a target's lines: a UTF-8 byte-order mark
// (EF BB BF) at the start of its text is no part of its first line, nor a line of its own. Every
// reading (AtEnd, ReadLine, TakeLineRun, CopyLinesUntil) starts behind it; CopyLinesUntil copies
// it in front of the first line, so it stays where it was; TakeByteOrderMark tells another writer
// of the text.
void OpenTarget(TextStream& stream, const char* name);
// Creates or truncates a file for writing; an empty name is standard output.
// With LinkRule::Refuse, in both, a name that is a symbolic link is refused (access denied).
void CreateText(TextStream& stream, const char* name, LinkRule links = LinkRule::Follow);
// True when two open streams reach the same file, by whatever names or links they were opened.
bool SameFile(const TextStream& first, const TextStream& second);
// True when the open stream is a file on a disk, not a device, a pipe or a socket.
bool IsDiskFile(const TextStream& stream);
// True when no character is left or the next one is 1Ah; takes no character.
bool AtEnd(TextStream& stream);
// Reads at most limit characters of the current line into buffer (which must hold limit + 1),
// terminates it and moves past the rest of the line and its line end.
void ReadLine(TextStream& stream, char* buffer, std::size_t limit);
// Copies the current line of source, every byte of it however long and NUL bytes included, to
// destination followed by CR LF, and moves past its line end as ReadLine does. line receives what
// ReadLine would give: at most limit characters, terminated (line must hold limit + 1).
void CopyLine(TextStream& source, TextStream& destination, char* line, std::size_t limit);
// How a line ended: with CR LF, with a CR alone, or with the text (no line end: the last line).
enum class LineEnd : std::uint8_t { CrLf, Cr, None };
// The next characters of the current line that wait in the buffer, NUL bytes included: run points
// to them and the count is returned; they count as taken. 0 once the line's characters are all
// taken. So a line of any length can be looked at piece by piece, without a copy.
std::size_t TakeLineRun(TextStream& stream, const unsigned char*& run);
// Once the line's characters are taken: moves past its line end as ReadLine does and tells which
// it was.
LineEnd TakeLineEnd(TextStream& stream);
// True when the stream, at its end, stands before a 1Ah, behind which nothing is read.
bool AtEndOfTextCharacter(const TextStream& stream);
// The byte-order mark of UTF-8, and whether one waits at the start of a target's text, before its
// first line: true once, when it does (it then counts as taken). So a caller that writes the text
// out writes the mark where it was.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
bool TakeByteOrderMark(TextStream& stream);
// True when the text read so far holds an LF and no CR: asked at its end, a text whose lines end
// with LF alone, which the line rules would read as one line.
bool LineEndsAreLfAlone(const TextStream& stream);

// What CopyLinesUntil asks of each line it has copied: whether the copy stops after it.
struct LineTest {
  // True when the copy stops after this line. The line is its first length characters as ReadLine
  // would give them (at most the limit), not terminated; as a text it ends at its first NUL, if it
  // holds one. stopsAfter may look at source with AtEnd, and takes nothing from it.
  bool (*stopsAfter)(TextStream& source, const char* line, std::size_t length, const void* context);
  const void* context;
  // With byFirstCharacter, a line whose first character is neither of the two (an empty line
  // has none) goes on without stopsAfter: it must be one that stopsAfter would refuse.
  bool byFirstCharacter;
  char firstCharacters[2];
};
// Copies lines of source to destination, one after the other, each as CopyLine copies it, and asks
// test of each: until the test stops the copy after the line just copied (the result is then
// true), or to the end of the text (false). A null test copies to the end. The system sees the
// reads and writes that CopyLine makes line by line, and stopsAfter sees each line after them. Ends
// at the first failure, before the test of the line it happened in. line: room for limit
// characters, where a line is put together for its test when it does not lie whole in the buffer.
bool CopyLinesUntil(TextStream& source, TextStream& destination, char* line, std::size_t limit,
                    const LineTest* test);
// Appends the characters of a zero-terminated text; a null text writes nothing.
void WriteText(TextStream& stream, const char* text);
void WriteChar(TextStream& stream, char character);
// Appends the number in decimal: "-" before a negative one, no leading zeros, no filling.
void WriteNumber(TextStream& stream, long number);
// Ends an output statement without a line end.
void EndOutput(TextStream& stream);
// Appends CR LF and ends the output statement.
void WriteLineEnd(TextStream& stream);
// Writes out what waits and puts the file's text, size and date and time on the disk (a failure is
// recorded); the stream stays open.
void CommitText(TextStream& stream);
// Writes out what waits, closes the handle (a standard handle stays open); closed afterwards.
void CloseText(TextStream& stream);
