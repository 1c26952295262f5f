// Where an installed or a portable shell keeps its menus, and how the DOS side
// sees the shell's program file and its siblings there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/dos.hpp"
#include "platform/machine/menu_home.hpp"
#include "startup/menu_layout.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

class MenuHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::MakeTempDirectory("zelmhome-");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "user");
    install(root / "prefix");
  }
  // An installed program: <prefix>/bin/zelm and its example items where the
  // install puts them.
  void install(const fs::path& prefix) {
    fs::create_directories(prefix / "bin");
    program = (prefix / "bin/zelm").string();
    write(program, "program");
    fs::permissions(program, fs::perms::owner_all);
    fs::path examples = (prefix / "bin" / layout.examples).lexically_normal();
    fs::create_directories(examples);
    write(examples / "TOP.ZLM", "top item");
    write(examples / "VI.ZLM", "vi item");
    write(examples / "README", "not an item");
    fs::create_directories(examples / "SUB.ZLM");  // not a file
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> env() const { return {"HOME=" + (root / "user").string()}; }
  fs::path menus() const { return root / "user/.local/share/zelmmenu"; }

  fs::path root;
  std::string program;
  MenuLayout layout = ShellMenuLayout();
};

TEST_F(MenuHomeTest, InstalledProgramMakesTheUsersMenuDirectoryWithTheExamplesOnce) {
  MenuHome home = ChooseMenuHome(program, layout, env());
  EXPECT_EQ(home.directory, menus().string());
  EXPECT_TRUE(home.warning.empty()) << home.warning;
  EXPECT_EQ(read(menus() / "TOP.ZLM"), "top item");
  EXPECT_EQ(read(menus() / "VI.ZLM"), "vi item");
  EXPECT_FALSE(fs::exists(menus() / "README"));
  EXPECT_FALSE(fs::exists(menus() / "SUB.ZLM"));
  // Private to the user: items may hold passwords.
  EXPECT_EQ(fs::status(menus()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(menus() / "TOP.ZLM").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Nothing beside the program.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "prefix/bin"), {}), 1);

  // A second start keeps what the user changed, deleted items included.
  fs::remove(menus() / "VI.ZLM");
  write(menus() / "TOP.ZLM", "edited");
  home = ChooseMenuHome(program, layout, env());
  EXPECT_EQ(home.directory, menus().string());
  EXPECT_EQ(read(menus() / "TOP.ZLM"), "edited");
  EXPECT_FALSE(fs::exists(menus() / "VI.ZLM"));

  // A menu directory left empty (made by a start that had no examples to
  // copy) is seeded; one that holds any file of the user's is not.
  fs::remove_all(menus());
  fs::create_directories(menus());
  EXPECT_EQ(ChooseMenuHome(program, layout, env()).directory, menus().string());
  EXPECT_EQ(read(menus() / "VI.ZLM"), "vi item");
  fs::remove(menus() / "VI.ZLM");
  fs::remove(menus() / "TOP.ZLM");
  write(menus() / "ZELMLINK.DBF", "");
  ChooseMenuHome(program, layout, env());
  EXPECT_FALSE(fs::exists(menus() / "VI.ZLM"));
}

TEST_F(MenuHomeTest, XdgDataHomeWinsWhenAbsolute) {
  fs::path data = root / "data";
  MenuHome home = ChooseMenuHome(
      program, layout, {"HOME=" + (root / "user").string(), "XDG_DATA_HOME=" + data.string()});
  EXPECT_EQ(home.directory, (data / "zelmmenu").string());
  EXPECT_TRUE(fs::exists(data / "zelmmenu/TOP.ZLM"));
  // A relative value is ignored, as the XDG rules say.
  home = ChooseMenuHome(program, layout, {"HOME=" + (root / "user").string(), "XDG_DATA_HOME=rel"});
  EXPECT_EQ(home.directory, menus().string());
}

TEST_F(MenuHomeTest, OnlyAMenuFileBesideTheProgramKeepsTheMenuThere) {
  struct Row {
    const char* name;
    bool directory;
    bool portable;
  };
  const Row rows[] = {{"ZELMMENU.CFG", false, true},
                      {"games.zlm", false, true},
                      {"ZELMMENU.CFG", true, false},
                      {"JUNK.ZLM", true, false},
                      {"ZELMMENU.CFX", false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.name) + (r.directory ? " (a directory)" : ""));
    fs::path beside = root / "prefix/bin" / r.name;
    if (r.directory) {
      fs::create_directory(beside);
    } else {
      write(beside, "x");
    }
    MenuHome home = ChooseMenuHome(program, layout, env());
    EXPECT_EQ(home.directory, r.portable ? (root / "prefix/bin").string() : menus().string());
    EXPECT_EQ(fs::exists(menus()), !r.portable);
    fs::remove(beside);
    fs::remove_all(menus());
  }
}

// `cmake --install --prefix ~/.local` puts the program and its examples below
// the user's own data directory: the examples must not be taken for the
// menu directory, which would then never be made and seeded.
TEST_F(MenuHomeTest, AnInstallUnderTheUsersDataDirectoryStillSeedsTheMenus) {
  fs::path prefix = root / "user/.local";
  install(prefix);
  fs::path examples = (prefix / "bin" / layout.examples).lexically_normal();
  EXPECT_NE((examples.string() + "/").rfind(menus().string() + "/", 0), 0u)
      << examples << " is inside " << menus();
  MenuHome home = ChooseMenuHome(program, layout, env());
  EXPECT_EQ(home.directory, menus().string());
  EXPECT_EQ(read(menus() / "TOP.ZLM"), "top item");
  EXPECT_EQ(read(menus() / "VI.ZLM"), "vi item");
}

TEST_F(MenuHomeTest, AMenuDirectoryThatCannotBeMadeIsSaidAndThePlaceStaysTheProgramsOwn) {
  if (::geteuid() == 0) {
    // Root ignores the permission bits; a file in the way fails for anybody.
    write(root / "user/.local", "in the way");
  } else {
    fs::permissions(root / "user", fs::perms::owner_read | fs::perms::owner_exec);
  }
  MenuHome home = ChooseMenuHome(program, layout, env());
  EXPECT_EQ(home.directory, (root / "prefix/bin").string());
  EXPECT_NE(home.warning.find("cannot make the menu directory " + menus().string()),
            std::string::npos)
      << home.warning;
  fs::permissions(root / "user", fs::perms::owner_all);
}

TEST_F(MenuHomeTest, TheShellAndItsSiblingsAreSeenInTheMenuDirectory) {
  write(root / "prefix/bin/zavivoz", "viewer");
  fs::permissions(root / "prefix/bin/zavivoz", fs::perms::owner_all);
  MenuHome home = ChooseMenuHome(program, layout, env());
  dos::Dos dos({{'C', "/"}}, program, "/", {});
  ShowProgramFiles(dos, home, layout, program);
  std::string seen = dos.dosPath(menus().string());
  EXPECT_EQ(dos.programFileName(), seen + "\\ZELM.EXE");
  std::uint8_t attributes = 0;
  EXPECT_TRUE(dos::Ok(dos.getAttributes(seen + "\\zelm.exe", attributes)));
  EXPECT_EQ(dos.hostProgramPath(seen + "\\ZELM.EXE"), program);
  EXPECT_EQ(dos.hostProgramPath(seen + "\\ZAVIVOZ.COM"), (root / "prefix/bin/zavivoz").string());
  EXPECT_TRUE(dos::Ok(dos.getAttributes(seen + "\\ZAVIVOZ.COM", attributes)));
  // The file manager is not installed: it is not found.
  EXPECT_FALSE(dos::Ok(dos.getAttributes(seen + "\\DIRVIEW.EXE", attributes)));
  // Only the names shown: other programs are not seen there.
  EXPECT_FALSE(dos::Ok(dos.getAttributes(seen + "\\ZELM.COM", attributes)));
  // A real file of that name in the menu directory comes first.
  write(menus() / "ZAVIVOZ.COM", "a real one");
  EXPECT_EQ(dos.hostProgramPath(seen + "\\ZAVIVOZ.COM"), (menus() / "ZAVIVOZ.COM").string());
}

}  // namespace
