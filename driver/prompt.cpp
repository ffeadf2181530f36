// The console prompt for a variable's value: PromptValue.
#include "driver/prompt.h"

#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/text_stream.h"

namespace {

constexpr int kExitEmptyAnswer = 1;

}  // namespace

void PromptValue(VariableEntry& entry) {
  WriteText(standardOutput, entry.description);
  WriteText(standardOutput, message::kPromptEnd);
  EndOutput(standardOutput);
  CheckIo();
  char answer[kTextSize];
  ReadLine(standardInput, answer, kTextSize - 1);
  CheckIo();
  if (answer[0] == '\0') EndProgram(kExitEmptyAnswer);
  entry.value = CopyText(answer);
}
