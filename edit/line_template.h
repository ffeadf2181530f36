// The new line of a file edit: its template with every [NAME] replaced by that entry's value.
#pragma once

#include <cstdint>

#include "platform/text_stream.h"

// What WriteExpandedLine found in the template.
enum class TemplateResult : std::uint8_t {
  Done,              // the line and its line end are written
  UnknownReference,  // a reference that no constant or variable answers
  NoClosingBracket,  // a "[" without a "]" after it
};

// Writes the expanded template and a line end to output. The references are all looked up first:
// on a failure nothing of the line is written and the failure is returned; nothing is reported.
[[nodiscard]] TemplateResult WriteExpandedLine(TextStream& output, const char* lineTemplate);
