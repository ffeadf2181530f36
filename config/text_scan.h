// Scanning routines over zero-terminated texts in caller buffers: the blank test, the keyword test,
// the trims, the word splitter and the comment-line test. They work in place and allocate nothing.
#pragma once

// Every routine here takes texts of at most 255 characters, held in buffers of 256 bytes.

// The case rule: the letters a to z and A to Z differ in one bit, and only their case is ever
// ignored; every other byte, the code page's accented letters included, is itself alone.
constexpr char kCaseBit = 0x20;

// True for a to z and A to Z.
inline bool IsCaseLetter(char c) {
  char lower = static_cast<char>(c | kCaseBit);
  return lower >= 'a' && lower <= 'z';
}

// True for the same byte, and for a letter a to z and the same letter A to Z.
inline bool SameIgnoringCase(char left, char right) {
  return left == right || ((left ^ right) == kCaseBit && IsCaseLetter(left));
}

// The letters a to z as A to Z; every other byte as is.
char UpperCase(char c);

// True when the two texts have the same length and equal characters, a to z ignoring case.
// A null text counts as empty.
bool SameTextIgnoringCase(const char* left, const char* right);

// True exactly for TAB, LF, CR and space.
bool IsBlank(char c);

// True when line begins with keyword (a to z ignoring case) followed by a blank. A line that holds
// the keyword alone, or the keyword joined to further characters, gives false.
bool KeywordMatch(const char* line, const char* keyword);

// Remove the blanks at the start, at the end, or at both ends of text; each returns text.
char* TrimLeft(char* text);
char* TrimRight(char* text);
char* Trim(char* text);

// Skips the blanks at cursor and takes the word that follows: word is set to its start, a
// terminator is written behind it, and cursor moves on over the blanks after it, to the next word
// or to the text's terminator. Returns word. With only blanks or nothing left the word is empty and
// cursor stands on the terminator. The rest of the text from cursor on is left as it was.
char* NextWord(char*& word, char*& cursor);

// True for an empty line and for a line whose first character is ";"; those are left unchanged.
// Any other line is trimmed at both ends in place, and the result tells whether the trimmed line
// is empty or begins with ";".
bool IsCommentOrEmpty(char* line);
