// The drives are the walls for DOS programs too: through another user's
// directory link no INT 21h call changes a file, a handle opened for reading
// sets no date, and a seek and a write make no host file of 4 GiB.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/dos_kernel_fixture.hpp"

namespace {

using Walls = DosKernelTest;

TEST_F(Walls, NoCallChangesAFileThroughAnotherUsersDirectoryLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  mkdir("outside");
  ASSERT_EQ(::symlink(host("outside").c_str(), host("DATA").c_str()), 0);
  ASSERT_EQ(::lchown(host("DATA").c_str(), 65534, 65534), 0);
  put(0x100, "D:\\DATA\\F.TXT");
  put(0x200, "D:\\DATA\\NEW.TXT");
  put(0x300, "D:\\MINE.TXT");
  put(0x380, "D:\\AWAY.TXT");
  struct Case {
    const char* what;
    std::uint16_t ax, cx, dx, di;
  };
  for (Case c :
       {Case{"open for writing", 0x3D02, 0, 0x100, 0}, Case{"create", 0x3C00, 0, 0x200, 0},
        Case{"create new", 0x5B00, 0, 0x200, 0}, Case{"delete", 0x4100, 0, 0x100, 0},
        Case{"rename away", 0x5600, 0, 0x100, 0x380}, Case{"rename into", 0x5600, 0, 0x300, 0x200},
        Case{"attributes", 0x4301, 1, 0x100, 0}, Case{"make directory", 0x3900, 0, 0x200, 0}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host("outside"));
    write("outside/F.TXT", "victim");
    write("MINE.TXT", "mine");
    dospc::Registers r = call(c.ax, 0, c.cx, c.dx, 0, c.di);
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, 5);
    EXPECT_EQ(read("outside/F.TXT"), "victim");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(host("outside"))) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"F.TXT"});
    EXPECT_TRUE(exists("MINE.TXT"));
  }
  // Reading through it works; its handle sets no date.
  std::uint16_t h = open("D:\\DATA\\F.TXT", 0);
  EXPECT_EQ(readFrom(h, 10), "victim");
  dospc::Registers r = call(0x5701, h, 0x290F, 0x5E25);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 5);
  EXPECT_FALSE(call(0x3E00, h).carry());
}

TEST_F(Walls, ASeekAndAWriteMakeNoFileOf4GiB) {
  std::uint16_t h = create("D:\\BIG");
  // To FFFFFFF0h, then 32 bytes: the 15 up to the last place a DOS file has.
  ASSERT_FALSE(call(0x4200, h, 0xFFFF, 0xFFF0).carry());
  EXPECT_EQ(writeTo(h, std::string(32, 'x')), 15);
  EXPECT_EQ(writeTo(h, "y"), 0);
  EXPECT_FALSE(call(0x3E00, h).carry());
  struct stat st {};
  ASSERT_EQ(::stat(host("BIG").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(UINT32_MAX));
}

}  // namespace
