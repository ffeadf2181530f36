// The new line of a file edit: its template with every [NAME] replaced by that entry's value.
#pragma once

#include "platform/text_stream.h"

// Writes the expanded template and a line end to output. A reference that no constant or variable
// answers, or a "[" without a "]" after it, is a configuration error; then nothing is written.
void WriteExpandedLine(TextStream& output, const char* lineTemplate);
