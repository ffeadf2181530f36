// Tests of what the DOS program's Ctrl-Break and critical-error handlers decide. DOSBox cannot be
// driven to either interrupt headless, so the decisions are tried here, as the entry code of the
// vectors (platform/dos/host/int21/start.S) calls them.
#include <gtest/gtest.h>

#include "platform/dos/host/int21/handlers.h"

namespace {

int numberSeen = -1;
dos::CriticalAction answerGiven = dos::CriticalAction::Fail;

dos::CriticalAction Answer(std::uint8_t errorNumber) {
  numberSeen = errorNumber;
  return answerGiven;
}

int breaksSeen = 0;
void NoteBreak() { ++breaksSeen; }

constexpr std::uint8_t kAll =
    dos::int21::kFailAllowed | dos::int21::kRetryAllowed | dos::int21::kIgnoreAllowed;

TEST(DosCriticalErrorHandler, AsksTheProgramWithTheErrorNumberFromDi) {
  struct Case {
    std::uint16_t di;
    int number;
  } cases[] = {
      {0x0000, 0},   // write-protected
      {0x0002, 2},   // drive not ready
      {0x000C, 12},  // general failure
      {0xAB0A, 10},  // the high byte of DI is no part of it
      {0x000F, 12},  // invalid disk change (DOS 3): beyond what the program knows
      {0x0012, 12},
  };
  for (const Case& c : cases) {
    numberSeen = -1;
    answerGiven = dos::CriticalAction::Fail;
    EXPECT_EQ(dos::int21::AnswerCriticalError(kAll, c.di, Answer), 3) << c.di;
    EXPECT_EQ(numberSeen, c.number) << c.di;
  }
}

TEST(DosCriticalErrorHandler, AnswerIsWhatDosAllows) {
  using dos::CriticalAction;
  constexpr std::uint8_t kFail = dos::int21::kFailAllowed;
  constexpr std::uint8_t kRetry = dos::int21::kRetryAllowed;
  constexpr std::uint8_t kIgnore = dos::int21::kIgnoreAllowed;
  struct Case {
    CriticalAction answer;
    std::uint8_t flags;
    std::uint8_t al;
  } cases[] = {
      {CriticalAction::Fail, kAll, 3},
      {CriticalAction::Fail, kFail, 3},
      // Without fail, DOS would make it abort, which ends the program.
      {CriticalAction::Fail, kRetry | kIgnore, 2},
      {CriticalAction::Retry, kAll, 1},
      {CriticalAction::Retry, kFail, 3},
      {CriticalAction::Retry, kIgnore, 2},
      {CriticalAction::Ignore, kAll, 0},
      {CriticalAction::Ignore, kFail | kRetry, 3},
      {CriticalAction::Ignore, 0, 2},
      {CriticalAction::Abort, 0, 2},
      // AH's other bits (the disk area, a write, a character device) change nothing.
      {CriticalAction::Fail, static_cast<std::uint8_t>(0x80 | 0x01 | kFail), 3},
  };
  for (const Case& c : cases) {
    answerGiven = c.answer;
    EXPECT_EQ(dos::int21::AnswerCriticalError(c.flags, 2, Answer), c.al)
        << static_cast<int>(c.answer) << " flags " << static_cast<int>(c.flags);
  }
}

TEST(DosCriticalErrorHandler, WithoutTheProgramsHandlerTheCallFails) {
  EXPECT_EQ(dos::int21::AnswerCriticalError(kAll, 2, nullptr), 3);
  EXPECT_EQ(dos::int21::AnswerCriticalError(0, 2, nullptr), 2);
}

TEST(DosBreakHandler, RunsTheProgramsHandlerEachTime) {
  breaksSeen = 0;
  dos::int21::AnswerBreak(NoteBreak);
  dos::int21::AnswerBreak(NoteBreak);
  EXPECT_EQ(breaksSeen, 2);
  dos::int21::AnswerBreak(nullptr);
  EXPECT_EQ(breaksSeen, 2);
}

}  // namespace
