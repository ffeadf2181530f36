// Fuzz target of LineMatches: any pattern against any line, and the end marker against any rest of
// a file. Where the pattern's segments after the first do not begin with a blank, the result must
// equal that of the matching rule read as a whole: the line is the segments in order with a run
// of blanks (maybe none) in the place of each TAB.
// Input: the pattern, NUL, the line, NUL, the rest of the target file (each text at most 255).
#include <cstring>

#include "edit/line_match.h"
#include "fuzz/support.h"
#include "platform/io_failure.h"
#include "platform/text_stream.h"

namespace {

std::vector<std::string> Segments(const std::string& pattern) {
  std::vector<std::string> segments(1);
  for (char character : pattern) {
    if (character == '\t') {
      segments.emplace_back();
    } else {
      segments.back() += character;
    }
  }
  return segments;
}

// True when line from at on is segments[first...] joined by runs of blanks. known remembers the
// answers found so far (0 unknown, 1 no, 2 yes), one per segment and place in the line.
bool Joined(const std::vector<std::string>& segments, std::size_t first, const std::string& line,
            std::size_t at, std::vector<char>& known) {
  char& answer = known[first * (line.size() + 1) + at];
  if (answer != 0) return answer == 2;
  const std::string& segment = segments[first];
  bool joined = false;
  if (first + 1 == segments.size()) {
    joined = EqualIgnoringCase(line.substr(at), segment);
  } else if (line.size() - at >= segment.size() &&
             EqualIgnoringCase(line.substr(at, segment.size()), segment)) {
    for (std::size_t next = at + segment.size(); !joined; ++next) {
      joined = Joined(segments, first + 1, line, next, known);
      if (next == line.size() || !IsBlankCharacter(line[next])) break;
    }
  }
  answer = joined ? 2 : 1;
  return joined;
}

// Texts of the input: the next up to the next NUL, at most 255 characters kept.
std::string NextText(const std::string& input, std::size_t& at) {
  std::size_t end = input.find('\0', at);
  if (end == std::string::npos) end = input.size();
  std::string text = input.substr(at, end - at).substr(0, 255);
  at = end < input.size() ? end + 1 : end;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareProgram();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = Bytes(data, size);
  std::size_t at = 0;
  std::string pattern = NextText(input, at);
  std::string line = NextText(input, at);
  std::string rest = input.substr(at);
  ResetRuntime();

  // Exact-size copies, so that a look beyond a text's terminator is seen.
  std::vector<char> patternText(pattern.begin(), pattern.end());
  patternText.push_back('\0');
  std::vector<char> lineText(line.begin(), line.end());
  lineText.push_back('\0');

  TextStream target;
  if (pattern == "\x1A") {
    WriteWholeFile("target.txt", rest);
    OpenText(target, "target.txt");
    bool last = rest.empty() || rest[0] == '\x1A';
    Require(LineMatches(target, lineText.data(), patternText.data()) == last, "the end marker");
    Require(ioFailure == 0, "a failure at the end marker");
    CloseText(target);
    return 0;
  }
  // Any other pattern leaves the target file alone: a closed stream would fail if it were read.
  bool matches = LineMatches(target, lineText.data(), patternText.data());
  Require(ioFailure == 0, "the target was looked at");
  std::vector<std::string> segments = Segments(pattern);
  bool plain = true;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    if (!segments[i].empty() && IsBlankCharacter(segments[i][0])) plain = false;
  }
  if (plain) {
    std::vector<char> known(segments.size() * (line.size() + 1), 0);
    Require(matches == Joined(segments, 0, line, 0, known), "the matching rule");
  }
  return 0;
}
