// The file pointer, length, second handles, file times and directories of the
// DOS layer, on a temporary drive.
#include <sys/stat.h>

#include "platform/dos/dos_internal.hpp"
#include "support/temp_drive.hpp"

namespace {

using dos::Error;
using dos::SeekFrom;

class DosHandles : public TempDrive {
 protected:
  dos::Handle openRw(const char* path) {
    dos::Handle h = -1;
    EXPECT_EQ(dos->open(path, dos::OpenMode::kReadWrite, h), Error::kOk) << path;
    return h;
  }
};

TEST_F(DosHandles, SeekFromEachOriginGivesThePosition) {
  write("f.dat", "0123456789");
  dos::Handle h = openRw("D:\\F.DAT");
  struct Step {
    std::int32_t offset;
    SeekFrom from;
    std::uint32_t expected;
  };
  for (Step step : {Step{4, SeekFrom::kStart, 4}, Step{3, SeekFrom::kCurrent, 7},
                    Step{-2, SeekFrom::kCurrent, 5}, Step{0, SeekFrom::kEnd, 10},
                    Step{-3, SeekFrom::kEnd, 7}, Step{20, SeekFrom::kEnd, 30}}) {
    std::uint32_t at = 99;
    EXPECT_EQ(dos->seek(h, step.offset, step.from, at), Error::kOk);
    EXPECT_EQ(at, step.expected) << step.offset << " from " << static_cast<int>(step.from);
  }
  // Before the start: round to near 4 GB, where nothing is read.
  std::uint32_t at = 99;
  EXPECT_EQ(dos->seek(h, -40, SeekFrom::kEnd, at), Error::kOk);
  EXPECT_EQ(at, 0xFFFFFFFFu - 29);
  char c = 0;
  std::uint32_t done = 9;
  EXPECT_EQ(dos->read(h, &c, 1, done), Error::kOk);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(dos->close(h), Error::kOk);
}

TEST_F(DosHandles, TruncateAtThePointerAndDuplicatesShareIt) {
  write("f.dat", "0123456789");
  dos::Handle h = openRw("D:\\F.DAT");
  std::uint32_t at = 0;
  ASSERT_EQ(dos->seek(h, 4, SeekFrom::kStart, at), Error::kOk);
  ASSERT_EQ(dos->truncateHere(h), Error::kOk);
  EXPECT_EQ(read("f.dat"), "0123");
  ASSERT_EQ(dos->seek(h, 6, SeekFrom::kStart, at), Error::kOk);
  ASSERT_EQ(dos->truncateHere(h), Error::kOk);  // longer, with zeros
  EXPECT_EQ(read("f.dat"), std::string("0123\0\0", 6));

  dos::Handle copy = -1;
  ASSERT_EQ(dos->duplicate(h, copy), Error::kOk);
  EXPECT_NE(copy, h);
  ASSERT_EQ(dos->seek(h, 1, SeekFrom::kStart, at), Error::kOk);
  char c = 0;
  std::uint32_t done = 0;
  ASSERT_EQ(dos->read(copy, &c, 1, done), Error::kOk);
  EXPECT_EQ(c, '1');
  EXPECT_EQ(dos->close(copy), Error::kOk);
  EXPECT_EQ(dos->close(h), Error::kOk);

  ASSERT_EQ(dos->open("D:\\F.DAT", dos::OpenMode::kRead, h), Error::kOk);
  EXPECT_EQ(dos->truncateHere(h), Error::kAccessDenied);  // opened for reading
  EXPECT_EQ(dos->close(h), Error::kOk);
}

TEST_F(DosHandles, FileTimeRoundTripsAndFindShowsIt) {
  write("f.dat", "x");
  dos::Handle h = openRw("D:\\F.DAT");
  // 2019-07-14 13:45:58
  const std::uint16_t date = ((2019 - 1980) << 9) | (7 << 5) | 14;
  const std::uint16_t time = (13 << 11) | (45 << 5) | 29;
  ASSERT_EQ(dos->setFileTime(h, date, time), Error::kOk);
  std::uint16_t gotDate = 0, gotTime = 0;
  ASSERT_EQ(dos->fileTime(h, gotDate, gotTime), Error::kOk);
  EXPECT_EQ(gotDate, date);
  EXPECT_EQ(gotTime, time);
  EXPECT_EQ(dos->close(h), Error::kOk);
  dos::FindData found;
  ASSERT_EQ(dos->findFirst("D:\\F.DAT", 0, found), Error::kOk);
  EXPECT_EQ(found.date, date);
  EXPECT_EQ(found.time, time);

  // Times that cannot exist do not reach the host as something else.
  EXPECT_FALSE(dos::internal::UnpackDosTime((40 << 9) | (13 << 5) | 1, 0));
  EXPECT_FALSE(dos::internal::UnpackDosTime((40 << 9) | (1 << 5) | 1, 24 << 11));
  std::uint16_t d = 0, t = 0;
  dos::internal::PackDosTime(0, d, t);  // 1970 is before DOS's first day
  EXPECT_EQ(d, (1 << 5) | 1);
}

TEST_F(DosHandles, MakeAndRemoveDirectories) {
  EXPECT_EQ(dos->makeDirectory("D:\\SUB"), Error::kOk);
  struct stat st {};
  ASSERT_EQ(::stat(host("SUB").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(dos->makeDirectory("d:\\sub"), Error::kAccessDenied);  // exists, any case
  EXPECT_EQ(dos->makeDirectory("D:\\NONE\\SUB"), Error::kPathNotFound);
  write("SUB/f", "x");
  EXPECT_EQ(dos->removeDirectory("D:\\SUB"), Error::kAccessDenied);     // not empty
  EXPECT_EQ(dos->removeDirectory("D:\\SUB\\F"), Error::kPathNotFound);  // a file
  ::unlink(host("SUB/f").c_str());
  ASSERT_EQ(dos->changeDirectory("D:\\SUB"), Error::kOk);
  EXPECT_EQ(dos->removeDirectory("D:\\SUB"), Error::kCurrentDirectory);
  ASSERT_EQ(dos->changeDirectory("D:\\"), Error::kOk);
  EXPECT_EQ(dos->removeDirectory("D:\\SUB"), Error::kOk);
  EXPECT_FALSE(exists("SUB"));
  EXPECT_EQ(dos->removeDirectory("D:\\"), Error::kPathNotFound);
}

}  // namespace

namespace {

TEST_F(DosHandles, ACreatedFileOpensAgainHereButNotInAnotherShell) {
  dos::Handle made = -1;
  ASSERT_EQ(dos->create("D:\\HELD.DAT", 0, made), Error::kOk);
  dos::Handle again = -1;
  EXPECT_EQ(dos->open("D:\\HELD.DAT", dos::OpenMode::kRead, again), Error::kOk);
  EXPECT_EQ(dos->close(again), Error::kOk);
  dos::Handle copy = -1;
  ASSERT_EQ(dos->duplicate(made, copy), Error::kOk);
  EXPECT_EQ(dos->close(made), Error::kOk);
  // The copy still holds the file, for this Dos only.
  EXPECT_EQ(dos->open("D:\\HELD.DAT", dos::OpenMode::kRead, again), Error::kOk);
  EXPECT_EQ(dos->close(again), Error::kOk);
  dos::Dos other({{'C', "/"}, {'D', root}}, root + "/zelm", root, {});
  EXPECT_EQ(other.open("D:\\HELD.DAT", dos::OpenMode::kRead, again), Error::kAccessDenied);
  EXPECT_EQ(dos->close(copy), Error::kOk);
  EXPECT_EQ(other.open("D:\\HELD.DAT", dos::OpenMode::kRead, again), Error::kOk);
  EXPECT_EQ(other.close(again), Error::kOk);
}

}  // namespace
