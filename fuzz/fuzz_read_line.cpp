// Fuzz target of ReadLine, AtEnd and CopyLine: a file of any bytes, read line by line with any
// limit, each line either read or copied whole. Every line must be what the line rules make of
// the file, no byte beyond the line's room may change, and the copies must be the whole lines.
// Input: the limit (one byte, 0 to 255), which lines are copied (one byte, bit n for line n
// modulo 8), then the file.
#include <cstring>

#include "fuzz/support.h"
#include "platform/io_failure.h"
#include "platform/text_stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareProgram();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t limit = data[0];
  unsigned copied = data[1];
  std::string file = Bytes(data + 2, size - 2);
  WriteWholeFile("in.txt", file);
  ResetRuntime();
  std::vector<std::string> lines = LinesByTheRules(file);

  TextStream in;
  TextStream out;
  OpenText(in, "in.txt");
  CreateText(out, "out.txt");
  Require(ioFailure == 0, "opening the files");
  std::string copies;
  std::size_t index = 0;
  while (!AtEnd(in)) {
    Require(index < lines.size(), "AtEnd is false after the last line");
    constexpr unsigned char kUntouched = 0x55;
    char line[256 + 16];
    std::memset(line, kUntouched, sizeof line);
    if (((copied >> (index % 8)) & 1) != 0) {
      CopyLine(in, out, line, limit);
      copies += lines[index] + "\r\n";
    } else {
      ReadLine(in, line, limit);
    }
    std::string expected = lines[index].substr(0, limit);
    Require(std::memcmp(line, expected.data(), expected.size()) == 0, "the line's characters");
    Require(line[expected.size()] == '\0', "the line's terminator");
    for (std::size_t i = expected.size() + 1; i < sizeof line; ++i) {
      Require(static_cast<unsigned char>(line[i]) == kUntouched, "a byte behind the line");
    }
    ++index;
  }
  Require(index == lines.size(), "AtEnd is true before the last line");
  Require(ioFailure == 0, "a failure while reading");
  CloseText(in);
  CloseText(out);
  Require(ioFailure == 0, "closing the files");
  Require(ReadWholeFile("out.txt") == copies, "the copied lines");
  return 0;
}
