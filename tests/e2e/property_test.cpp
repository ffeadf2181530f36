// Property tests of the edit pass, end to end in the build under test: random targets of any bytes
// (CR, LF, CR LF, 1Ah, NUL, bytes above 7Fh, lines of 0 to 600 characters), each edited once,
// and the rewritten target compared with what the line rules make of the input.
//
// The model, from the line rules alone:
// - the text is every byte before the first 1Ah;
// - a line ends after CR LF or after a CR alone; an LF alone is a character of its line; the last
//   line needs no line end;
// - the rewritten target is every line of the text followed by CR LF, nothing else changed, and
//   the new line with CR LF right after the first line that the pattern matches, or after the last
//   line when none matches or the pattern is the end marker;
// - the program sees of a line its first 255 characters up to a NUL: a pattern without TAB
//   matches when that equals the pattern, letters a to z ignoring case.
// - a text that holds an LF and no CR is refused; the target stays as it was, and the temporary
//   file holds what the rewritten target would have been.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/cases.h"

namespace {

constexpr char kEndOfText = '\x1A';
const std::string kNewLine = "New line";

std::string Folded(std::string text) {
  for (char& character : text) {
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  }
  return text;
}

std::vector<std::string> LinesOf(const std::string& target) {
  std::string text = target.substr(0, target.find(kEndOfText));
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\r', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size()) {  // the CR, and an LF right after it
      ++at;
      if (at < text.size() && text[at] == '\n') ++at;
    }
  }
  return lines;
}

// pattern: a plain word, or empty for the end marker.
std::string Rewritten(const std::string& target, const std::string& pattern) {
  std::string result;
  bool placed = false;
  for (const std::string& line : LinesOf(target)) {
    result += line + "\r\n";
    std::string seen = line.substr(0, 255);
    seen = seen.substr(0, seen.find('\0'));
    if (!placed && !pattern.empty() && Folded(seen) == Folded(pattern)) {
      result += kNewLine + "\r\n";
      placed = true;
    }
  }
  if (!placed) result += kNewLine + "\r\n";
  return result;
}

bool LfAlone(const std::string& target) {
  std::string text = target.substr(0, target.find(kEndOfText));
  return text.find('\n') != std::string::npos && text.find('\r') == std::string::npos;
}

// Random targets: lines of random bytes without CR, each with a random line end or none; some
// lines are the pattern's word in some letter case, alone or with more behind a NUL.
class TargetMaker {
 public:
  explicit TargetMaker(std::uint32_t seed) : random_(seed) {}

  std::string Target() {
    std::string target;
    int lines = Below(9);
    for (int i = 0; i < lines; ++i) target += Line() + LineEnd();
    return target;
  }

 private:
  int Below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random_); }

  char Byte() {
    switch (Below(10)) {
      case 0:
        return '\0';
      case 1:
        return '\n';
      case 2:
        return Below(2) == 0 ? '\t' : ' ';
      case 3:
      case 4:
        return static_cast<char>(0x80 + Below(0x80));
      default: {
        char character = static_cast<char>(0x20 + Below(0x5F));
        return character == '\r' ? 'r' : character;
      }
    }
  }

  std::string Line() {
    int kind = Below(20);
    if (kind == 0) return "mark";
    if (kind == 1) return std::string("MaRk") + '\0' + "behind";
    int length = kind < 14 ? Below(21) : kind < 18 ? 20 + Below(281) : 300 + Below(301);
    std::string line;
    for (int i = 0; i < length; ++i) line += Byte();
    if (Below(30) == 0) line.insert(static_cast<std::size_t>(Below(length + 1)), 1, kEndOfText);
    return line;
  }

  std::string LineEnd() {
    switch (Below(8)) {
      case 0:
        return "";
      case 1:
        return "\n";
      case 2:
      case 3:
        return "\r";
      default:
        return "\r\n";
    }
  }

  std::mt19937 random_;
};

constexpr std::uint32_t kFirstSeed = 20261218;
constexpr int kTargetsPerPattern = 100;

void CheckRandomTargets(const std::string& pattern, const std::string& written) {
  std::string config = "FILE t.txt " + written + " " + kNewLine + "\r\n";
  for (int i = 0; i < kTargetsPerPattern; ++i) {
    std::uint32_t seed = kFirstSeed + static_cast<std::uint32_t>(i);
    std::string target = TargetMaker(seed).Target();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", target " + Visible(target));
    std::string rewritten = Rewritten(target, pattern);
    bool refused = LfAlone(target);
    RunCase({.name = "random target",
             .run = {.arguments = {"ADD"}, .files = {{"Talvek.CFG", config}, {"t.txt", target}}},
             .expect = {.out = Announce({"t.txt"}) + (refused ? LfLineEnds("t.txt") : ""),
                        .exitCode = refused ? 1 : 0},
             .changes =
                 refused ? FileChanges{{kTemporaryFile, rewritten}} : Edited("t.txt", rewritten)});
    if (::testing::Test::HasFailure() || ::testing::Test::IsSkipped()) return;
  }
}

TEST(RandomTargets, NewLineAtTheEnd) { CheckRandomTargets("", "\\E"); }

TEST(RandomTargets, NewLineAfterTheFirstMatch) { CheckRandomTargets("MARK", "MARK"); }

}  // namespace
