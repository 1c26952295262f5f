#include <gtest/gtest.h>

#include <filesystem>

#include "startup/directory.hpp"
#include "startup/startup.hpp"
#include "support/fixtures.hpp"

TEST(SplitParameter, SwitchesAndValues) {
  struct Case {
    const char* parameter;
    const char* option;
    const char* value;
  } cases[] = {
      {"/x", "/X", ""},
      {"/XMS", "/XM", "S"},
      {"/2X", "/2X", ""},
      {"/p=c:\\menus", "/P=", "C:\\MENUS"},
      {"/", "", "/"},
      {"menus", "", "menus"},
      {"/d=\xE4x", "/D=", "\xE4X"},  // only a to z change case
  };
  for (const Case& c : cases) {
    SplitResult r = SplitParameter(c.parameter);
    EXPECT_EQ(r.OptionSwitch, c.option) << c.parameter;
    EXPECT_EQ(r.OptionValue, c.value) << c.parameter;
  }
  std::string longValue = "/L=" + std::string(100, 'a');
  EXPECT_EQ(SplitParameter(longValue).OptionValue, std::string(75, 'A'));
}

TEST(DirectoryServices, DirectoryOfAndWithBackslash) {
  EXPECT_EQ(DirectoryOf("C:\\ZELM.EXE"), "C:\\");
  EXPECT_EQ(DirectoryOf("C:\\MENUS\\ZELM.EXE"), "C:\\MENUS");
  EXPECT_EQ(DirectoryOf("C:ZELM.EXE"), "C:");
  EXPECT_EQ(DirectoryOf("\\ZELM.EXE"), "\\");
  EXPECT_EQ(DirectoryOf("ZELM.EXE"), "");
  EXPECT_EQ(WithBackslash(""), "");
  EXPECT_EQ(WithBackslash("C:"), "C:");
  EXPECT_EQ(WithBackslash("C:\\"), "C:\\");
  EXPECT_EQ(WithBackslash("C:\\MENUS"), "C:\\MENUS\\");
  EXPECT_EQ(TrimBlanks(std::string("\t\x01 A B \x20\x00", 8)), "A B");
  EXPECT_EQ(FileNamePart("C:\\MENU\\GAMES.ZLM"), "GAMES.ZLM");
  EXPECT_EQ(FileNamePart("C:GAMES.ZLM"), "GAMES.ZLM");
}

class StartUpTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    std::filesystem::create_directories(root + "/other");
    std::filesystem::create_directories(root + "/swap");
    writeHostFile("ZELM", "");  // the program file of the fixture's machine
  }
  bool start(std::vector<std::string> parameters) { return StartUp(*shell, parameters); }
  // A fresh machine whose program file is `program` (a host path) and whose
  // current directory is the host directory `current`.
  void restart(const std::string& program, const std::string& current) {
    MachineOptions options;
    options.program = program;
    options.current = current;
    startMachine(options);
  }
};

TEST_F(StartUpTest, AProgramFileWithoutExtensionMakesItsDirectoryHome) {
  // On the host the program is build/zelm: its DOS name D:\BUILD\ZELM has no
  // extension, and it is the file that the first case of the search finds.
  std::filesystem::create_directories(root + "/build");
  writeHostFile("build/zelm", "");
  restart(root + "/build/zelm", root + "/other");
  ASSERT_TRUE(start({}));
  EXPECT_EQ(shell->StartDirectory, "D:\\OTHER");
  EXPECT_EQ(shell->HomeDirectory, "D:\\BUILD");
  EXPECT_EQ(shell->HomePrefix, "D:\\BUILD\\");
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\BUILD");
}

TEST_F(StartUpTest, WithoutItsProgramFileTheShellEndsWithTheMessage) {
  restart(root + "/gone/zelm", root + "/other");
  console.video().at(5, 5) = Cell{'x', 0x07};
  EXPECT_FALSE(start({}));
  EXPECT_EQ(shell->exitCode, 0);
  EXPECT_EQ(console.bells(), 1);
  std::string message = " I cannot find ZELM.EXE! If you have renamed it, restore its name! ";
  EXPECT_EQ(console.text(1, 1, static_cast<int>(message.size())), message);
  EXPECT_EQ(console.cell(5, 5).ch, ' ');  // the screen was cleared
  EXPECT_TRUE(console.screenKeptAtEnd());
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\OTHER");
}

TEST_F(StartUpTest, HomeIsTheProgramDirectoryAndOptionsActInOrder) {
  ASSERT_TRUE(start({"/D", "/p=D:\\OTHER", "/x", "/XMS", "/L=d:\\links.dbf", "/2"}));
  EXPECT_EQ(shell->HomeDirectory, "D:\\OTHER");
  EXPECT_EQ(shell->HomePrefix, "D:\\OTHER\\");
  EXPECT_EQ(shell->SwapDirectory, "D:\\");  // /D came before /P=
  EXPECT_EQ(shell->SwapMode, "XMS");
  EXPECT_EQ(shell->LinkFileName, "D:\\LINKS.DBF");
  EXPECT_TRUE(shell->StartInLinkList);
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\OTHER");
}

TEST_F(StartUpTest, RelativeAndFailingDirectories) {
  ASSERT_TRUE(start({"/P=other", "/D=swap", "/P=D:\\MISSING"}));
  EXPECT_EQ(shell->HomeDirectory, "D:\\OTHER");
  EXPECT_EQ(shell->SwapDirectory, "D:\\OTHER\\");  // swap is not under other: falls back home
  EXPECT_EQ(shell->SwapMode, "DISK");
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\OTHER");
}

TEST_F(StartUpTest, SwapDirectoryOptionTakesTheFullForm) {
  ASSERT_TRUE(start({"/D=swap", "/D="}));
  EXPECT_EQ(shell->SwapDirectory, "D:\\SWAP\\");
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
  EXPECT_EQ(shell->SwapMode, "DISK");
}

TEST_F(StartUpTest, NoParametersLeaveTheSwapSettingsEmpty) {
  ASSERT_TRUE(start({}));
  EXPECT_EQ(shell->SwapMode, "");
  EXPECT_EQ(shell->SwapDirectory, "");
  EXPECT_EQ(shell->LinkFileName, "ZELMLINK.DBF");
  EXPECT_EQ(shell->StartDirectory, "D:\\");
}

TEST_F(StartUpTest, LocateProgramSearchesOwnDirectoryThenPath) {
  std::filesystem::create_directories(root + "/bin");
  writeHostFile("bin/TOOL.COM", "");
  writeHostFile("HERE.COM", "");
  ASSERT_TRUE(start({}));
  std::string found;
  ASSERT_TRUE(shell->dos.changeDirectory("D:\\OTHER") == dos::Error::kOk);
  EXPECT_TRUE(LocateProgram(shell->dos, "HERE.COM", found));  // the shell's own directory
  EXPECT_EQ(found, "D:\\HERE.COM");
  EXPECT_FALSE(LocateProgram(shell->dos, "TOOL.COM", found));
  EXPECT_EQ(found, "TOOL.COM");
  EXPECT_TRUE(LocateProgram(shell->dos, "BIN\\TOOL.COM", found));
  EXPECT_EQ(found, "D:\\BIN\\TOOL.COM");
  EXPECT_FALSE(LocateProgram(shell->dos, "", found));
  EXPECT_FALSE(FileExists(shell->dos, "D:\\BIN"));  // a directory is not a file
  // A full name is appended whole to the search directories; DOS refuses the
  // colon in the middle at once.
  EXPECT_FALSE(shell->dos.hostPath("D:\\BIN\\D:\\HERE.COM").has_value());
}

// When the shell's own program file cannot be seen, the search looks for it
// under its DOS name; another program of that name, in the start directory
// or along the PATH, is not the shell's and never becomes its home.
TEST_F(StartUpTest, TheSearchForTheOwnProgramNeverAdoptsAnotherOne) {
  std::filesystem::create_directories(root + "/bin");
  for (const char* other : {"other/ZELM.EXE", "bin/zelm"}) {
    writeHostFile(other, "another zelm");
    std::filesystem::permissions(hostFile(other), std::filesystem::perms::owner_all);
  }
  MachineOptions options;
  options.program = root + "/gone/zelm";
  options.current = root + "/other";
  options.environment = {"PATH=" + root + "/bin"};
  startMachine(options);
  std::string found;
  ASSERT_TRUE(LocateProgram(shell->dos, "ZELM.EXE", found));  // it is there to be found
  EXPECT_FALSE(start({}));
  EXPECT_EQ(shell->HomeDirectory, "D:\\");  // as the fixture left it: no home was taken
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\OTHER");
}
