/*
 * Checks the environment that DOS programs see, built from host variables when the Dos object is
 * made. PATH and COMSPEC are translated through the drive map, while other values keep their text
 * under upper-case names. The last test covers the program name, free space and clock.
 */
#include <algorithm>

#include "support/temp_drive.hpp"

namespace {

class DosEnvironment : public TempDrive {};

TEST_F(DosEnvironment, PathAndComspecInDosForm) {
  mkdir("Bin");
  // The empty and relative entries are dropped, and the trailing slash of the last one disappears
  // in translation.
  makeDos("", {"PATH=" + host("Bin") + ":/usr/bin::relative/bin:/usr/local/bin/", "HOME=/root"});
  EXPECT_EQ(dos->getEnv("PATH"), "D:\\BIN;C:\\USR\\BIN;C:\\USR\\LOCAL\\BIN");
  EXPECT_EQ(dos->getEnv("COMSPEC"), "C:\\BIN\\SH");
  EXPECT_EQ(dos->getEnv("HOME"), "/root");  // other values pass unchanged
  // The block itself holds the translated values.
  const auto& env = dos->environment();
  EXPECT_NE(std::find(env.begin(), env.end(), "COMSPEC=C:\\BIN\\SH"), env.end());

  // Entries that no drive maps are dropped.
  dos::Dos onlyD({{'C', host("Bin")}, {'D', root}}, "/zelm", root,
                 {"PATH=/usr/bin:" + host("Bin") + ":" + root});
  // Both remaining directories are themselves drive roots, so each becomes a bare root; /usr/bin
  // lies under neither drive.
  EXPECT_EQ(onlyD.getEnv("PATH"), "C:\\;D:\\");
}

TEST_F(DosEnvironment, HostComspecIsKept) {
  makeDos("", {"COMSPEC=/bin/bash"});
  EXPECT_EQ(dos->getEnv("COMSPEC"), "C:\\BIN\\BASH");
  makeDos("", {"COMSPEC=C:\\COMMAND.COM"});
  // A value already in DOS form passes through untranslated.
  EXPECT_EQ(dos->getEnv("COMSPEC"), "C:\\COMMAND.COM");
}

TEST_F(DosEnvironment, NamesAreUpperCaseAndLookedUpWithoutCase) {
  makeDos("", {"Mixed=Value=With=Equals", "EMPTY=", "noequals"});
  // Only the first equals sign separates name from value.
  EXPECT_EQ(dos->getEnv("MIXED"), "Value=With=Equals");
  EXPECT_EQ(dos->getEnv("mixed"), "Value=With=Equals");
  // The whole name must match, so a prefix of MIXED finds nothing. An absent name and an empty
  // value both read as an empty string.
  EXPECT_EQ(dos->getEnv("MIX"), "");
  EXPECT_EQ(dos->getEnv("EMPTY"), "");
  EXPECT_EQ(dos->getEnv("NOEQUALS"), "");
  const auto& env = dos->environment();
  EXPECT_NE(std::find(env.begin(), env.end(), "MIXED=Value=With=Equals"), env.end());
}

TEST_F(DosEnvironment, ProgramFileNameFreeSpaceAndClock) {
  EXPECT_EQ(dos->programFileName(), "D:\\ZELM");
  // Drives count from 0 for A:, so 3 is D: and 2 is C:. Unmapped A: and the out-of-range 30 give
  // -1.
  EXPECT_GT(dos->freeSpace(3), 0);
  EXPECT_GT(dos->freeSpace(2), 0);
  EXPECT_EQ(dos->freeSpace(0), -1);
  EXPECT_EQ(dos->freeSpace(30), -1);
  LocalTime t = dos->now();
  time_t raw = ::time(nullptr);
  std::tm local{};
  ::localtime_r(&raw, &local);
  EXPECT_EQ(t.year, local.tm_year + 1900);
  EXPECT_EQ(t.day, local.tm_mday);
  EXPECT_EQ(t.weekday, local.tm_wday);
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LT(t.hundredths, 100);
}

}  // namespace
