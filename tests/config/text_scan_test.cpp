// Tests of the text scanning routines: blanks, keywords, trims, words and comment lines.
#include "config/text_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

enum class Call { IsBlank, KeywordMatch, TrimLeft, TrimRight, Trim, NextWord, IsCommentOrEmpty };

struct ScanCase {
  const char* name;
  Call call;
  std::string_view before;  // the text in the buffer; for IsBlank the one character tested
  std::string_view result;  // "true" or "false", or the text or word returned
  std::string_view after;   // the buffer afterwards, up to its first terminator
  const char* keyword = "";
  int cursorBefore = 0;  // NextWord: where the cursor starts and where it must end
  int cursorAfter = 0;
};

const ScanCase kScanCases[] = {
    {"terminator is no blank", Call::IsBlank, "\0"sv, "false", ""},
    {"Ctrl-Z is no blank", Call::IsBlank, "\x1A", "false", "\x1A"},
    {"form feed is no blank", Call::IsBlank, "\f", "false", "\f"},

    {"keyword and space", Call::KeywordMatch, "VAR PATH", "true", "VAR PATH", "VAR"},
    {"keyword in mixed case and TAB", Call::KeywordMatch, "vAr\tPATH", "true", "vAr\tPATH", "VAR"},
    {"line is the keyword", Call::KeywordMatch, "VAR", "false", "VAR", "VAR"},
    {"line is the keyword in small letters", Call::KeywordMatch, "var", "false", "var", "VAR"},
    {"keyword and one space", Call::KeywordMatch, "VAR ", "true", "VAR ", "VAR"},
    {"keyword joined to letters", Call::KeywordMatch, "VARIABLE X", "false", "VARIABLE X", "VAR"},
    {"keyword and LF", Call::KeywordMatch, "VAR\nX", "true", "VAR\nX", "VAR"},
    {"keyword and CR", Call::KeywordMatch, "FILE\rX", "true", "FILE\rX", "FILE"},
    {"line shorter than keyword", Call::KeywordMatch, "CON", "false", "CON", "CONST"},
    {"empty line", Call::KeywordMatch, "", "false", "", "VAR"},
    {"other first word", Call::KeywordMatch, "VAX PATH", "false", "VAX PATH", "VAR"},
    {"accented letter is not folded", Call::KeywordMatch, "\x84X Y", "false", "\x84X Y", "\x8EX"},

    {"three spaces", Call::TrimLeft, "   ", "", ""},
    {"leading mix of blanks", Call::TrimLeft, " \t\r\nA B ", "A B ", "A B "},
    {"no leading blanks", Call::TrimLeft, "A B", "A B", "A B"},
    {"empty text", Call::TrimLeft, "", "", ""},

    {"trailing space and TAB", Call::TrimRight, "A B \t", "A B", "A B"},
    {"inner run of blanks stays", Call::TrimRight, "A  \tB", "A  \tB", "A  \tB"},
    {"blanks only", Call::TrimRight, " \t ", "", ""},
    {"trailing CR LF", Call::TrimRight, " A\r\n", " A", " A"},
    {"byte FF is no blank", Call::TrimRight, "A\xFF", "A\xFF", "A\xFF"},
    {"byte A0 is no blank", Call::TrimRight, "A \xA0", "A \xA0", "A \xA0"},

    {"both ends", Call::Trim, "\n\t A  B \r", "A  B", "A  B"},

    {"word between blanks", Call::NextWord, "  NAME   rest of line", "NAME", "  NAME", "", 0, 9},
    {"word ends the text", Call::NextWord, "NAME", "NAME", "NAME", "", 0, 4},
    {"cursor inside the text", Call::NextWord, "A B C", "B", "A B", "", 2, 4},
    {"cursor on the terminator", Call::NextWord, "", "", "", "", 0, 0},
    {"blanks only", Call::NextWord, " \t\r\n ", "", " \t\r\n ", "", 0, 5},
    {"LF ends the word", Call::NextWord, "A\nB", "A", "A", "", 0, 2},

    {"semicolon first", Call::IsCommentOrEmpty, ";x", "true", ";x"},
    {"semicolon first, trailing blank kept", Call::IsCommentOrEmpty, "; x ", "true", "; x "},
    {"semicolon after blanks", Call::IsCommentOrEmpty, "  ; x", "true", "; x"},
    {"semicolon after LF", Call::IsCommentOrEmpty, "\n;x", "true", ";x"},
    {"blanks only", Call::IsCommentOrEmpty, " \t \r\n", "true", ""},
    {"empty line", Call::IsCommentOrEmpty, "", "true", ""},
    {"definition is trimmed", Call::IsCommentOrEmpty, " A ", "false", "A"},
    {"semicolon later is text", Call::IsCommentOrEmpty, "\tA ; b\t", "false", "A ; b"},
};

const char* Truth(bool value) { return value ? "true" : "false"; }

TEST(TextScanTest, EdgeCases) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.name);
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, c.before.data(), c.before.size());
    buffer[c.before.size()] = '\0';

    std::string result;
    switch (c.call) {
      case Call::IsBlank:
        result = Truth(IsBlank(buffer[0]));
        break;
      case Call::KeywordMatch:
        result = Truth(KeywordMatch(buffer, c.keyword));
        break;
      case Call::TrimLeft:
      case Call::TrimRight:
      case Call::Trim: {
        char* returned = c.call == Call::TrimLeft    ? TrimLeft(buffer)
                         : c.call == Call::TrimRight ? TrimRight(buffer)
                                                     : Trim(buffer);
        EXPECT_EQ(returned, buffer);
        result = returned;
        break;
      }
      case Call::NextWord: {
        char* cursor = buffer + c.cursorBefore;
        char* word = nullptr;
        char* returned = NextWord(word, cursor);
        EXPECT_EQ(returned, word);
        EXPECT_GE(word, buffer + c.cursorBefore);
        EXPECT_LE(word, cursor);
        EXPECT_EQ(cursor - buffer, c.cursorAfter);
        EXPECT_EQ(std::string(cursor), c.before.substr(c.cursorAfter)) << "rest of the line";
        result = word;
        break;
      }
      case Call::IsCommentOrEmpty:
        result = Truth(IsCommentOrEmpty(buffer));
        break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(buffer), c.after);
  }
}

TEST(TextScanTest, ExactlyTabLfCrAndSpaceAreBlank) {
  for (int byte = 0; byte < 256; ++byte) {
    bool expected = byte == 9 || byte == 10 || byte == 13 || byte == 32;
    EXPECT_EQ(IsBlank(static_cast<char>(byte)), expected) << "byte " << byte;
  }
}

TEST(TextScanTest, UpperCaseFoldsOnlyAToZ) {
  for (int byte = 0; byte < 256; ++byte) {
    char c = static_cast<char>(byte);
    char expected = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : c;
    EXPECT_EQ(UpperCase(c), expected) << "byte " << byte;
  }
}

TEST(TextScanTest, NextWordWalksALineToItsEnd) {
  char line[] = "  CONST\tNAME  a \xFF value \t";
  char* cursor = line;
  char* word = nullptr;
  for (const char* expected : {"CONST", "NAME", "a", "\xFF", "value"}) {
    EXPECT_STREQ(NextWord(word, cursor), expected);
  }
  char* end = line + std::strlen("  CONST\tNAME  a \xFF value \t");
  EXPECT_EQ(cursor, end);
  for (int again = 0; again < 2; ++again) {
    EXPECT_STREQ(NextWord(word, cursor), "");
    EXPECT_EQ(word, end);
    EXPECT_EQ(cursor, end);
  }
}

TEST(TextScanTest, TrimLeftKeepsAFullLengthText) {
  std::string full(255, 'x');
  full[254] = 'y';
  char buffer[256];

  std::memcpy(buffer, full.c_str(), 256);
  EXPECT_EQ(std::string(TrimLeft(buffer)), full);

  std::string indented = "   " + full.substr(3);
  std::memcpy(buffer, indented.c_str(), 256);
  EXPECT_EQ(std::string(TrimLeft(buffer)), full.substr(3));
}

}  // namespace
