// Whether a line of a target file is the one after which the new line goes.
#pragma once

#include "platform/text_stream.h"

// The pattern's TABs separate segments that each stand for a run of blanks in the line; the last
// segment must equal the rest of the line. A pattern of the one character 1Ah matches the last line
// of target. Letters a to z compare ignoring case.
bool LineMatches(TextStream& target, const char* line, const char* pattern);
// True for the end marker: the pattern of the one character 1Ah.
bool IsEndMarker(const char* pattern);
