// The backup's name of a target: the extension, counted from the last dot after the last "\", "/"
// or ":", replaced by .BAK.
#include "edit/backup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BackupName, ExtensionReplacedByBak) {
  struct Case {
    const char* target;
    const char* backup;
  };
  const Case cases[] = {
      {"CONFIG.SYS", "CONFIG.BAK"},
      {"WIN.INI", "WIN.BAK"},
      {"AUTOEXEC", "AUTOEXEC.BAK"},
      {"C:\\DOS.D\\SETUP", "C:\\DOS.D\\SETUP.BAK"},
      {"dir.d/file", "dir.d/file.BAK"},
      {"A:NAME", "A:NAME.BAK"},
      {"a.b.c", "a.b.BAK"},
      {"T.", "T.BAK"},
      {"t.bak", "t.BAK"},
  };
  for (const Case& c : cases) {
    char backup[kTextSize];
    ASSERT_TRUE(BackupName(c.target, backup)) << c.target;
    EXPECT_STREQ(backup, c.backup) << c.target;
  }
}

TEST(BackupName, TooLongForAText) {
  char backup[kTextSize];
  EXPECT_TRUE(BackupName(std::string(251, 'a').c_str(), backup));
  EXPECT_EQ(std::string(backup), std::string(251, 'a') + ".BAK");
  EXPECT_FALSE(BackupName(std::string(252, 'a').c_str(), backup));
  EXPECT_TRUE(BackupName((std::string(251, 'a') + ".TXT").c_str(), backup));
}

}  // namespace
