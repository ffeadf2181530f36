// Start and end of the process (StartUp, EndProgram), the parameters of the argument text
// (ParameterCount, ParameterText), the run-time error (RunTimeError, RunTimeErrorAt,
// RunTimeException, CheckIo) and the number formats of its report (FormatHex, FormatDecimal).
// Holds only system-independent code; the build's own forms come from the layer.
#include "platform/process.h"

#include "platform/io_failure.h"
#include "platform/text_stream.h"

namespace {

bool ending = false;

bool IsSeparator(char character) { return static_cast<unsigned char>(character) <= 0x20; }

// Where one word of the argument text lies.
struct Word {
  std::size_t start = 0;
  std::size_t length = 0;
  bool fits = true;
};

// Finds word index (from 1); returns the number of words when index is 0 or above the count.
// A command line that the system cut yields, at its end, a word that does not fit: the one the
// cut went through, or an unseen one behind a separator at the cut.
int FindWord(int index, Word& found) {
  ArgumentText arguments = SystemArgumentText();
  int count = 0;
  std::size_t at = 0;
  for (;;) {
    while (at < arguments.length && IsSeparator(arguments.text[at])) ++at;
    if (at == arguments.length) break;
    Word word;
    word.start = at;
    while (at < arguments.length && !IsSeparator(arguments.text[at])) ++at;
    word.length = at - word.start;
    word.fits = !(arguments.cut && at == arguments.length);
    if (++count == index) found = word;
  }
  bool unseenWord =
      arguments.cut && (arguments.length == 0 || IsSeparator(arguments.text[arguments.length - 1]));
  if (unseenWord && ++count == index) found = Word{arguments.length, 0, false};
  return count;
}

// The ending steps: they run once, whatever is pending, and report nothing.
void CloseStandardStreams() {
  if (ending) return;
  ending = true;
  ioFailure = 0;
  CloseText(standardInput);
  ioFailure = 0;
  CloseText(standardOutput);
  ioFailure = 0;
}

[[noreturn]] void EndWithReport(RunTimeReport report) {
  CloseStandardStreams();
  SystemEnd(report.number, &report);
}

}  // namespace

void StartUp(int argc, char** argv) {
  SystemStartUp(argc, argv);
  OpenText(standardInput, "");
  CreateText(standardOutput, "");
}

int ParameterCount() {
  Word unused;
  return FindWord(0, unused);
}

bool ParameterText(int index, char (&text)[kTextSize]) {
  Word word;
  text[0] = '\0';
  if (index < 1 || FindWord(index, word) < index) return true;
  const char* source = SystemArgumentText().text + word.start;
  std::size_t length = word.length < kTextSize - 1 ? word.length : kTextSize - 1;
  for (std::size_t i = 0; i < length; ++i) text[i] = source[i];
  text[length] = '\0';
  return word.fits && word.length <= kTextSize - 1;
}

void EndProgram(int code) {
  CloseStandardStreams();
  SystemEnd(code, nullptr);
}

void RunTimeError(int number, std::uint32_t location) {
  EndWithReport({number & 0xFF, location, false, 0});
}

void RunTimeErrorAt(int number, const void* codeAddress) {
  RunTimeError(number, SystemCodeLocation(codeAddress));
}

void RunTimeException(int number, std::uint32_t location, std::uint32_t exceptionCode) {
  EndWithReport({number & 0xFF, location, true, exceptionCode});
}

// Not inlined, so that its return address is the place of the check in its caller.
[[gnu::noinline]] void CheckIo() {
  if (ioFailure != 0) RunTimeErrorAt(ioFailure, __builtin_return_address(0));
}

void FormatHex(std::uint32_t value, int digits, char* out) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kHexDigits[value & 0xF];
    value >>= 4;
  }
}

int FormatDecimal(std::uint32_t value, int minimumDigits, char* out) {
  char reversed[16];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < minimumDigits && count < 16) reversed[count++] = '0';
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}
