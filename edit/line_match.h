// Whether a line of a target file is the one after which the new line goes.
#pragma once

#include <cstddef>

#include "platform/text_stream.h"

// The pattern's TABs separate segments that each stand for a run of blanks in the line; the last
// segment must equal the rest of the line. A pattern of the one character 1Ah matches the last line
// of target. Letters a to z compare ignoring case.
bool LineMatches(TextStream& target, const char* line, const char* pattern);

// LineMatches as the LineTest of CopyLinesUntil (platform/text_stream.h): the line is its first
// length characters (as a text it ends at its first NUL), the context is the pattern.
bool MatchesPattern(TextStream& target, const char* line, std::size_t length, const void* pattern);

// True for the end marker, the pattern that matches the last line only; false for a null pattern.
bool IsEndMarker(const char* pattern);
