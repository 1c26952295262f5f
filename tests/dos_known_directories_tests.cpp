// Lookups through aliases and of names that are no host name as they stand
// take a directory's entries as read before while the directory shows no
// change, and see every change another process makes.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/temp_drive.hpp"

namespace {

using dos::Error;

class KnownDirectories : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    dos->setShortNames(true);
  }
  // A directory as crowded as a temporary directory, with a few names the
  // cases below use.
  void crowd(const std::string& dir) {
    for (int i = 0; i < 150; ++i) write(dir + "/entry-" + std::to_string(i) + "-long.txt", "x");
    for (const char* name : {"leaving-long.txt", "before-long.txt", "staying-long.txt"}) {
      write(dir + "/" + name, name);
    }
  }
  // The host name a DOS name below D:\ leads to, "(none)" when nothing is there.
  std::string look(const std::string& dosName) {
    std::optional<std::string> path = dos->hostPath("D:\\" + dosName);
    if (!path || !std::filesystem::exists(*path)) return "(none)";
    return std::filesystem::path(*path).filename().string();
  }
  // Waits until a lookup in `dir` reads nothing: the directory's times have
  // fallen behind the clock's tick. False when that takes seconds.
  bool settle(const std::string& dir) {
    for (int i = 0; i < 300; ++i) {
      std::uint64_t before = dos->directoryReads();
      look(dir + "\\NOSUCH~1.TXT");
      if (dos->directoryReads() == before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  int shell(const std::string& dir, const std::string& command) {
    return std::system(("cd '" + host(dir) + "' && " + command).c_str());
  }
};

TEST_F(KnownDirectories, AnUnchangedDirectoryIsNotReadAgain) {
  crowd("crowd");
  write("crowd/MiXeD.TxT", "mixed");
  ASSERT_TRUE(settle("CROWD"));
  std::uint64_t reads = dos->directoryReads();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(look("CROWD\\LEAVIN~1.TXT"), "leaving-long.txt");
    ASSERT_EQ(look("CROWD\\mixed.TXT"), "MiXeD.TxT");  // neither exact nor lower case
    ASSERT_EQ(look("CROWD\\ABSENT.TXT"), "(none)");
    ASSERT_EQ(dos->dosPath(host("crowd/before-long.txt")), "D:\\CROWD\\BEFORE~1.TXT");
  }
  dos::FindData data;
  ASSERT_EQ(dos->findFirst("D:\\CROWD\\STAYIN~1.*", 0, data), Error::kOk);
  EXPECT_EQ(data.name, "STAYIN~1.TXT");
  EXPECT_EQ(dos->directoryReads(), reads);

  // The long view's aliases come from the same entries: there the long
  // names need none.
  dos->setShortNames(false);
  reads = dos->directoryReads();  // the view's change looks at C:'s current directory
  EXPECT_EQ(look("CROWD\\BEFORE~1.TXT"), "(none)");
  EXPECT_EQ(dos->directoryReads(), reads);
}

// Each change by another process, made after the entries were read and
// trusted, shows in the next lookup; and the aliases keep their rule: a
// name's alias is its own for the run, also once it has gone.
TEST_F(KnownDirectories, AChangeByAnotherProcessShowsInTheNextLookup) {
  struct Case {
    const char* what;
    const char* command;  // run in the directory
    const char* name;     // looked up below it
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"a file made", "touch newcomer-long.txt", "NEWCOM~1.TXT", "(none)", "newcomer-long.txt"},
      {"a file removed", "rm leaving-long.txt", "LEAVIN~1.TXT", "leaving-long.txt", "(none)"},
      {"a file renamed, new name", "mv before-long.txt afterwards.txt", "AFTERW~1.TXT", "(none)",
       "afterwards.txt"},
      {"a file renamed, old name", "mv staying-long.txt moved-long.txt", "STAYIN~1.TXT",
       "staying-long.txt", "(none)"},
      {"a name made in other letter case", "touch MiXeD.TxT", "MIXED.TXT", "(none)", "MiXeD.TxT"},
      {"a directory made", "mkdir subdir-long", "SUBDIR~1", "(none)", "subdir-long"},
      {"the directory replaced by another",
       "d=$(pwd) && cd .. && mv \"$d\" \"$d-old\" && mkdir \"$d\" && touch \"$d/otherfile.txt\"",
       "OTHERF~1.TXT", "(none)", "otherfile.txt"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = "case" + std::to_string(n++);
    crowd(dir);
    std::string name = dir + "\\" + c.name;
    EXPECT_EQ(look(name), c.before);
    ASSERT_TRUE(settle(dir));
    EXPECT_EQ(look(name), c.before);
    ASSERT_EQ(shell(dir, c.command), 0);
    EXPECT_EQ(look(name), c.after);
  }

  // The renamed file's old alias stays its own: a new name like it takes
  // the next one.
  ASSERT_TRUE(settle("case3"));
  ASSERT_EQ(shell("case3", "touch staying-longer.txt"), 0);
  EXPECT_EQ(look("case3\\STAYIN~1.TXT"), "(none)");
  EXPECT_EQ(look("case3\\STAYIN~2.TXT"), "staying-longer.txt");
}

// A change in the same tick of the file system's clock as the one before
// may leave the directory's times as they were. Entries read while the
// times were that recent are read again on the next lookup, so the second
// of two quick renames shows at once. (Where the kernel gives a change made
// after a look at the times a finer time, the two renames show in the times
// anyway.)
TEST_F(KnownDirectories, ASecondChangeInTheSameTickShows) {
  mkdir("tick");
  crowd("tick");
  write("tick/t000-long.txt", "");
  int sameTimes = 0;
  for (int i = 0; i < 60; i += 2) {
    char from[32], middle[32], to[32], middleAlias[32], toAlias[32];
    std::snprintf(from, sizeof from, "tick/t%03d-long.txt", i);
    std::snprintf(middle, sizeof middle, "tick/t%03d-long.txt", i + 1);
    std::snprintf(to, sizeof to, "tick/t%03d-long.txt", i + 2);
    std::snprintf(middleAlias, sizeof middleAlias, "TICK\\T%03d-L~1.TXT", i + 1);
    std::snprintf(toAlias, sizeof toAlias, "TICK\\T%03d-L~1.TXT", i + 2);
    ASSERT_EQ(std::rename(host(from).c_str(), host(middle).c_str()), 0);
    ASSERT_EQ(look(middleAlias), middle + 5);
    struct stat first {};
    ASSERT_EQ(::stat(host("tick").c_str(), &first), 0);
    ASSERT_EQ(std::rename(host(middle).c_str(), host(to).c_str()), 0);
    struct stat second {};
    ASSERT_EQ(::stat(host("tick").c_str(), &second), 0);
    if (first.st_mtim.tv_nsec == second.st_mtim.tv_nsec &&
        first.st_ctim.tv_nsec == second.st_ctim.tv_nsec &&
        first.st_mtim.tv_sec == second.st_mtim.tv_sec &&
        first.st_ctim.tv_sec == second.st_ctim.tv_sec) {
      ++sameTimes;
    }
    EXPECT_EQ(look(toAlias), to + 5) << i;
    EXPECT_EQ(look(middleAlias), "(none)") << i;
  }
  RecordProperty("renames that left the times as they were", sameTimes);
}

}  // namespace
