// The new line of a file edit: its template with every [NAME] replaced by that entry's value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/tables.h"
#include "platform/text_stream.h"

// What WriteExpandedLine found in the template.
enum class TemplateResult : std::uint8_t {
  Done,              // the line and its line end are written
  UnknownReference,  // a reference that no constant or variable answers
  NoClosingBracket,  // a "[" without a "]" after it
};

// Templates are given as the configuration reader stores them (EscapeUse::Template): a backslash
// marks the character after it as a literal one, so that "\[" is a "[" that opens no reference and
// "\\" a backslash, also inside a reference's name. A backslash at the very end stands for itself.

// Writes the expanded template and a line end to output. The references are all looked up first:
// on a failure nothing of the line is written and the failure is returned; nothing is reported.
[[nodiscard]] TemplateResult WriteExpandedLine(TextStream& output, const char* lineTemplate);

// Checks that every reference of the entry's template is answered. When one is not, reports it as a
// configuration error of the entry's FILE line, with a line that names the reference, and ends the
// program.
void CheckTemplate(const FileEntry& entry);
// The same report for a template that has failed; never returns.
[[noreturn]] void ReportFaultyTemplate(const FileEntry& entry);

// The expanded template without its line end, in text (a block of the heap, length bytes and a
// terminator; FreeMem gives it back), or the failure with text null.
[[nodiscard]] TemplateResult ExpandTemplate(const char* lineTemplate, char*& text,
                                            std::size_t& length);
