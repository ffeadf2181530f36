// Whether a line of a target file is the one after which the new line goes.
#pragma once

#include "platform/text_stream.h"

// The pattern's TABs separate segments that each stand for a run of blanks in the line; the last
// segment must equal the rest of the line. A pattern of the one character 1Ah matches the last line
// of target. Letters a to z compare ignoring case.
bool LineMatches(TextStream& target, const char* line, const char* pattern);

// The test of CopyLinesUntil (platform/text_stream.h) that stops the copy after the first line that
// matches pattern as LineMatches matches it. pattern must outlive the test.
LineTest MatchTest(const char* pattern);

// True for the end marker, the pattern that matches the last line only; false for a null pattern.
bool IsEndMarker(const char* pattern);
