// The command line and the binding of the variables: FirstParameterAsks, ParseCommandLine,
// FindOption, NextParam, BadParameter, BindVariable, DeriveUnderscoreConstant.
#include "driver/command_line.h"

#include "config/config_reader.h"
#include "config/text_scan.h"
#include "driver/prompt.h"
#include "driver/usage.h"
#include "edit/edit_options.h"
#include "platform/heap.h"
#include "platform/messages.h"
#include "platform/text_memory.h"
#include "platform/text_stream.h"

namespace {

// The configuration file that is read when no switch names another.
constexpr char kDefaultConfigFile[] = "Talvek.CFG";
constexpr char kCommandWord[] = "ADD";
// The command that takes the new lines out again.
constexpr char kRemoveWord[] = "DEL";

// The switches that change the edit pass, each a parameter of its own before the command word.
constexpr char kDryRunSwitch[] = "-n";
constexpr char kOnlyIfMissingSwitch[] = "-u";
constexpr char kUnmatchedIsErrorSwitch[] = "-s";
constexpr char kBackupSwitch[] = "-b";

// The first parameters that ask for the help screen or the version.
constexpr const char* kHelpRequests[] = {"-?", "/?", "-h", "--help"};
constexpr char kVersionRequest[] = "--version";

// Refuses the first parameter that does not fit its text: nothing is silently shortened.
void RefuseParameterThatDoesNotFit() {
  int count = ParameterCount();
  for (int index = 1; index <= count; ++index) {
    char text[kTextSize];
    if (!ParameterText(index, text)) BadParameter(text);
  }
}

// A configuration file's name that does not fit its text is beyond what the build's names hold:
// it is refused as the opening of a name longer than any build allows refuses it, with the build's
// own run-time error, and never read cut, which could read another file.
void RefuseConfigNameThatDoesNotFit() {
  char name[2 * kTextSize];
  for (char& character : name) character = 'x';
  name[sizeof name - 1] = '\0';
  TextStream stream;
  OpenText(stream, name);
  CheckIo();
  // A system that took so long a name still gets no cut one.
  CloseText(stream);
  CheckIo();
  RefuseParameterThatDoesNotFit();
}

}  // namespace

Request FirstParameterAsks() {
  char first[kTextSize];
  ParameterText(1, first);
  for (const char* help : kHelpRequests) {
    if (SameTextIgnoringCase(first, help)) return Request::Help;
  }
  return SameTextIgnoringCase(first, kVersionRequest) ? Request::Version : Request::Run;
}

void ParseCommandLine() {
  std::strcpy(configFileName, kDefaultConfigFile);
  bool whole = true;
  FindOption('C', configFileName, &whole);
  if (FirstParameterAsks() == Request::Help) ShowHelp();
  if (!whole) RefuseConfigNameThatDoesNotFit();
  ReadConfig();
  RefuseParameterThatDoesNotFit();

  int index = 1;
  int count = ParameterCount();
  for (;;) {
    if (index > count) break;
    char text[kTextSize];
    ParameterText(index, text);
    if (text[0] != '-') break;
    if (SameTextIgnoringCase(text, kDryRunSwitch)) editOptions.dryRun = true;
    if (SameTextIgnoringCase(text, kOnlyIfMissingSwitch)) editOptions.addOnlyIfMissing = true;
    if (SameTextIgnoringCase(text, kUnmatchedIsErrorSwitch)) editOptions.unmatchedIsError = true;
    if (SameTextIgnoringCase(text, kBackupSwitch)) editOptions.backup = true;
    ++index;
  }

  char keyword[kTextSize] = "";
  NextParam(index, keyword);
  if (SameTextIgnoringCase(keyword, kRemoveWord)) {
    editOptions.remove = true;
  } else if (!SameTextIgnoringCase(keyword, kCommandWord)) {
    BadParameter(keyword);
  }

  variables.VisitInOrder([&index](VariableEntry& entry) { BindVariable(entry, index); });

  if (count > index) {
    WriteText(standardOutput, message::kTooManyParameters);
    WriteLineEnd(standardOutput);
    CheckIo();
    ShowUsage();
  }

  variables.VisitInOrder([](VariableEntry& entry) { DeriveUnderscoreConstant(entry); });
}

bool FindOption(char letter, char (&destination)[kTextSize], bool* whole) {
  int count = ParameterCount();
  for (int index = 1; index <= count; ++index) {
    char text[kTextSize];
    bool fits = ParameterText(index, text);
    if (std::strlen(text) >= 2 && (text[0] == '-' || text[0] == '/') &&
        UpperCase(text[1]) == UpperCase(letter)) {
      if (whole != nullptr) *whole = fits;
      std::strcpy(destination, text + 2);
      return true;
    }
  }
  return false;
}

bool NextParam(int& index, char (&destination)[kTextSize]) {
  if (index > ParameterCount()) return false;
  ParameterText(index, destination);
  if (destination[0] == '-') BadParameter(destination);
  ++index;
  return true;
}

void BadParameter(const char* text) {
  WriteText(standardOutput, message::kBadParameter);
  WriteText(standardOutput, text);
  WriteLineEnd(standardOutput);
  CheckIo();
  ShowUsage();
}

void BindVariable(VariableEntry& entry, int& index) {
  if (entry.kind != EntryKind::Var) return;
  char value[kTextSize];
  if (NextParam(index, value)) {
    entry.value = CopyText(value);
  } else {
    PromptValue(entry);
  }
}

void DeriveUnderscoreConstant(const VariableEntry& entry) {
  if (entry.name == nullptr || entry.name[0] != '_') return;
  char value[kTextSize] = "";
  if (entry.value != nullptr) std::strcpy(value, entry.value);
  for (char* character = value; *character != '\0'; ++character) {
    if (*character == '_') *character = ' ';
  }
  variables.Append(NewVariableEntry(entry.name + 1, value, EntryKind::Const, nullptr));
}
