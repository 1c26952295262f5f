// Inputs that no user types but files and other programs can hand the shell:
// DOS names with a NUL inside, and box positions the shell itself never keeps.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "screen/boxes.hpp"
#include "support/temp_drive.hpp"

namespace {

using namespace std::string_literals;

class NulInDosNameTest : public TempDrive {};

// A name ends at its first NUL, as DOS reads it; what follows cannot make a
// name of "..\0" that the host then sees as "..", above the drive's root.
TEST_F(NulInDosNameTest, TheNameEndsAtTheNul) {
  mkdir("SUB");
  write("SUB/FILE.TXT", "x");
  struct Case {
    std::string path;
    std::string same;  // the name that DOS sees
  };
  for (const Case& c : {Case{"D:\\..\0"s, "D:\\.."}, Case{"D:\\..\0\\X"s, "D:\\.."},
                        Case{"D:\\SUB\0\\..\\.."s, "D:\\SUB"},
                        Case{"D:\\SUB\\FILE.TXT\0.BAK"s, "D:\\SUB\\FILE.TXT"}}) {
    SCOPED_TRACE(c.same);
    EXPECT_EQ(dos->hostPath(c.path), dos->hostPath(c.same));
    EXPECT_EQ(dos->fullPath(c.path), dos->fullPath(c.same));
  }
  EXPECT_EQ(dos->hostPath("D:\\..\0"s), root);

  ASSERT_TRUE(dos::Ok(dos->changeDirectory("D:\\..\0"s)));
  EXPECT_EQ(dos->currentDirectory(), "D:\\");
  EXPECT_EQ(dos->hostPath("FILE"), root + "/FILE");

  // A search ends its pattern at the NUL too: it never lists the directory
  // above the root.
  auto search = [this](const std::string& pattern) {
    dos::FindData found;
    std::set<std::string> names;
    for (dos::Error e = dos->findFirst(pattern, dos::attr::kDirectory, found); dos::Ok(e);
         e = dos->findNext(found)) {
      names.insert(found.name);
    }
    return names;
  };
  EXPECT_EQ(search("D:\\..\0\\*.*"s), std::set<std::string>{});
  EXPECT_EQ(search("D:\\*.*\0\\..\\*.*"s), std::set<std::string>{"SUB"});
}

// The kept column only ever holds a box's own left column (2 to 23 from the
// start value 20); any other value, and any length, still keeps the box on
// the screen.
TEST(BoxGeometryBounds, AnyKeptColumnAndLengthStayOnTheScreen) {
  for (int start : {-100000, -1, 0, 1, 40, 41, 58, 80, 1000, 2147483647}) {
    for (int length : {0, 31, 32, 67, 200, 2147483647}) {
      int kept = start;
      BoxColumns cols = BoxGeometry(length, kept);
      EXPECT_GE(cols.left, 1) << start << " " << length;
      EXPECT_LE(cols.right, 80) << start << " " << length;
      EXPECT_LE(cols.left, cols.right) << start << " " << length;
      EXPECT_EQ(kept, cols.left);
    }
  }
}

}  // namespace
