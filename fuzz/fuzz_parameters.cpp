// Fuzz target of the splitting of the argument text into parameters, built for each layer: host
// arguments of any bytes become the system's argument text (the DOS build cuts it at 127
// characters), and ParameterCount and ParameterText must give its words: runs of characters above
// 20h, each at most 255 characters, refused when longer or when the cut went through or before it.
// Input: the host arguments, separated by NUL.
#include <cstring>

#include "fuzz/support.h"
#include "platform/layer.h"
#include "platform/process.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareProgram();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments = {"talvek", ""};
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  LoadArguments(static_cast<int>(arguments.size()), argv.data());

  ArgumentText text = SystemArgumentText();
  std::string joined;
  for (std::size_t i = 1; i < arguments.size(); ++i) joined += (i > 1 ? " " : "") + arguments[i];
  Require(std::string(text.text, text.length) == joined.substr(0, text.length),
          "the argument text is the arguments joined by blanks");
  Require(text.cut || text.length == joined.size(), "an argument text that is not cut is whole");

  // The words of what the system handed over; with a cut, one more may lie behind it unseen.
  struct Word {
    std::string text;
    bool fits;
  };
  std::vector<Word> words;
  std::size_t at = 0;
  for (;;) {
    while (at < text.length && static_cast<unsigned char>(text.text[at]) <= 0x20) ++at;
    if (at == text.length) break;
    std::size_t start = at;
    while (at<text.length&& static_cast<unsigned char>(text.text[at])> 0x20) ++at;
    words.push_back({std::string(text.text + start, at - start), !(text.cut && at == text.length)});
  }
  bool unseen = text.cut && (text.length == 0 ||
                             static_cast<unsigned char>(text.text[text.length - 1]) <= 0x20);
  if (unseen) words.push_back({"", false});

  Require(ParameterCount() == static_cast<int>(words.size()), "the number of parameters");
  for (int index = 0; index <= static_cast<int>(words.size()) + 1; ++index) {
    char parameter[kTextSize + 8];
    std::memset(parameter, 0x55, sizeof parameter);
    bool fits = ParameterText(index, *reinterpret_cast<char(*)[kTextSize]>(parameter));
    std::string expected;
    bool expectedFits = true;
    if (index >= 1 && index <= static_cast<int>(words.size())) {
      const Word& word = words[static_cast<std::size_t>(index - 1)];
      expected = word.text.substr(0, kTextSize - 1);
      expectedFits = word.fits && word.text.size() <= kTextSize - 1;
    }
    Require(std::string(parameter) == expected, "the parameter's text");
    Require(fits == expectedFits, "whether the parameter fits");
    for (std::size_t i = kTextSize; i < sizeof parameter; ++i) {
      Require(static_cast<unsigned char>(parameter[i]) == 0x55, "a byte behind the parameter");
    }
  }
  return 0;
}
