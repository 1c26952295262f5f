#include <sys/stat.h>

#include "platform/cp437.hpp"
#include "support/temp_drive.hpp"

namespace {

class DosPaths : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    write("Menus/Games.zlm", "g");
    write("lower.txt", "l");
    write("dup.txt", "lower");
    write("DUP.TXT", "upper");
    mkdir("Menus/Deep");
  }
};

TEST_F(DosPaths, HostPathsFoundWithoutRegardToCase) {
  struct Case {
    const char* dos;
    const char* host;  // below root; nullptr = no host path
  };
  const Case cases[] = {
      {"D:\\MENUS\\GAMES.ZLM", "Menus/Games.zlm"},
      {"d:\\menus\\games.zlm", "Menus/Games.zlm"},
      {"D:/Menus/GAMES.ZLM", "Menus/Games.zlm"},
      {"MENUS\\GAMES.ZLM", "Menus/Games.zlm"},              // relative to D:\ (current)
      {"D:MENUS\\DEEP\\..\\GAMES.ZLM", "Menus/Games.zlm"},  // drive-relative
      {"D:\\MENUS\\NEW.ZLM", "Menus/NEW.ZLM"},              // a new name as given
      {"D:\\menus\\New.Zlm", "Menus/New.Zlm"},              //   exactly as given
      {"D:\\..\\..\\LOWER.TXT", "lower.txt"},               // never above the root
      {"D:\\.\\MENUS\\.\\..\\LOWER.TXT", "lower.txt"},      // "." and ".."
      {"D:\\DUP.TXT", "DUP.TXT"},                           // exact case wins
      {"D:\\dup.txt", "dup.txt"},                           //   both ways
      {"D:\\", ""},                                         // the root itself
      {"D:\\NOPE\\X.TXT", nullptr},                         // missing parent
      {"D:\\LOWER.TXT\\X", nullptr},                        // a file as parent
      {"Q:\\X", nullptr},                                   // unmapped drive
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::optional<std::string> got = dos->hostPath(c.dos);
    if (c.host == nullptr) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, std::string(c.host).empty() ? root : host(c.host));
    }
  }
}

TEST_F(DosPaths, DosPathsAreUpperCaseOnTheLongestMappedRoot) {
  EXPECT_EQ(dos->dosPath(host("Menus/Games.zlm")), "D:\\MENUS\\GAMES.ZLM");
  EXPECT_EQ(dos->dosPath(root), "D:\\");
  EXPECT_EQ(dos->dosPath(root + "/"), "D:\\");
  EXPECT_EQ(dos->dosPath(root + "/Menus/../lower.txt"), "D:\\LOWER.TXT");
  EXPECT_EQ(dos->dosPath("/usr/bin"), "C:\\USR\\BIN");
  EXPECT_EQ(dos->dosPath("/"), "C:\\");
  EXPECT_EQ(dos->dosPath("relative/name"), "");

  // A drive inside another drive's tree wins for its own files.
  dos::Dos nested({{'C', "/"}, {'D', root}, {'E', host("Menus")}}, "/zelm", "/", {});
  EXPECT_EQ(nested.dosPath(host("Menus/Games.zlm")), "E:\\GAMES.ZLM");
  EXPECT_EQ(nested.dosPath(host("lower.txt")), "D:\\LOWER.TXT");
  // A root prefix must end at a name boundary.
  EXPECT_EQ(nested.dosPath(host("MenusX")), "D:\\MENUSX");

  // With C: remapped, the rest of the host has no DOS name.
  dos::Dos remapped({{'C', root}}, "/zelm", root, {});
  EXPECT_EQ(remapped.dosPath("/etc/passwd"), "");
  EXPECT_EQ(remapped.dosPath(host("lower.txt")), "C:\\LOWER.TXT");
}

// A program's arguments come as host text: UTF-8 read into code page 437 as
// names are, and what the code page cannot hold is "?", never a stray byte.
TEST_F(DosPaths, ArgumentsFromTheHostAreCodePage437Text) {
  struct Case {
    const char* host;
    const char* dos;
  };
  const Case cases[] = {
      {"/P=/tmp/Men\xC3\xBCs", "/P=/tmp/Men\x81s"},    // ü
      {"/L=liens_\xC3\xA9.dbf", "/L=liens_\x82.dbf"},  // é
      {"/D=\xC3\x89"
       "change",
       "/D=\x90"
       "change"},  // É
      {"plain /X", "plain /X"},
      {"\xE2\x82\xAC", "?"},  // € has no place in the code page
      {"\xE2\x98\xBA", "?"},  // ☺ is the glyph of a control byte
      {"a\xFF"
       "b",
       "a?b"},                  // no UTF-8
      {"\xC1\x81", "??"},       // an overlong A
      {"\xE0\x80\xAF", "???"},  // an overlong /
      {"\xED\xA0\x80", "???"},  // a surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437::FromUtf8Text(c.host), c.dos) << c.host;
    EXPECT_EQ(dos->dosArgument(c.host), c.dos) << c.host;
  }
}

TEST_F(DosPaths, DosPathFollowsLinksToAMappedRoot) {
  std::string link = root + "-link";
  ASSERT_EQ(::symlink(root.c_str(), link.c_str()), 0);
  dos::Dos viaLink({{'C', "/"}, {'D', link}}, "/zelm", link, {});
  // The host reports the real directory (pwd -P); it still belongs to D:.
  EXPECT_EQ(viaLink.dosPath(host("Menus")), "D:\\MENUS");
  EXPECT_EQ(viaLink.dosPath(link + "/Menus"), "D:\\MENUS");
  dos::Dos startedInside({{'C', "/"}, {'D', link}}, "/zelm", host("Menus"), {});
  EXPECT_EQ(startedInside.currentDirectory(), "D:\\MENUS");
  ::unlink(link.c_str());
}

TEST_F(DosPaths, StartsOnTheDriveThatMapsMostOfTheWorkingDirectory) {
  makeDos(host("Menus/Deep"));
  EXPECT_EQ(dos->currentDrive(), 3);
  EXPECT_EQ(dos->currentDirectory(), "D:\\MENUS\\DEEP");
  // C: holds the same directory in its own form.
  std::string cForm = "C:" + host("MENUS/DEEP");
  for (char& c : cForm) c = (c == '/') ? '\\' : static_cast<char>(std::toupper(c));
  EXPECT_EQ(*dos->currentDirectory(2), cForm);
  dos::Dos onlyC({{'C', "/"}}, "/zelm", "/usr/bin", {});
  EXPECT_EQ(onlyC.currentDirectory(), "C:\\USR\\BIN");
}

TEST_F(DosPaths, ChangeDirectoryKeepsOneDirectoryPerDrive) {
  struct Step {
    const char* to;
    dos::Error result;
    const char* current;  // currentDirectory() afterwards
  };
  const Step steps[] = {
      {"D:\\menus", dos::Error::kOk, "D:\\MENUS"},
      {"DEEP", dos::Error::kOk, "D:\\MENUS\\DEEP"},
      {"..", dos::Error::kOk, "D:\\MENUS"},
      {"C:\\usr", dos::Error::kOk, "C:\\USR"},
      {"D:", dos::Error::kOk, "D:\\MENUS"},  // the drive only; D: kept its directory
      {"D:\\NOPE", dos::Error::kPathNotFound, "D:\\MENUS"},
      {"GAMES.ZLM", dos::Error::kPathNotFound, "D:\\MENUS"},  // a file
      {"Q:\\", dos::Error::kPathNotFound, "D:\\MENUS"},
      {"Q:", dos::Error::kPathNotFound, "D:\\MENUS"},
      {"", dos::Error::kPathNotFound, "D:\\MENUS"},
      {"\\..\\..", dos::Error::kOk, "D:\\"},
      {"C:", dos::Error::kOk, "C:\\USR"},
      {"\\", dos::Error::kOk, "C:\\"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.to);
    EXPECT_EQ(dos->changeDirectory(s.to), s.result);
    EXPECT_EQ(dos->currentDirectory(), s.current);
  }
  EXPECT_EQ(*dos->currentDirectory(3), "D:\\");
  EXPECT_FALSE(dos->currentDirectory(16).has_value());
}

TEST_F(DosPaths, FullPathIsTheUpperCaseAbsoluteForm) {
  ASSERT_EQ(dos->changeDirectory("D:\\MENUS"), dos::Error::kOk);
  EXPECT_EQ(dos->fullPath("games.zlm"), "D:\\MENUS\\GAMES.ZLM");
  EXPECT_EQ(dos->fullPath("..\\..\\x"), "D:\\X");
  EXPECT_EQ(dos->fullPath("c:\\Tmp\\"), "C:\\TMP");
  EXPECT_EQ(dos->fullPath("D:"), "D:\\MENUS");
}

TEST_F(DosPaths, ProgramNamesWithExeOrComFindExtensionlessHostPrograms) {
  write("tool", "#!/bin/sh\n", 0755);
  write("data", "not a program", 0644);
  write("both", "#!/bin/sh\n", 0755);
  write("both.exe", "MZ", 0755);
  EXPECT_EQ(*dos->hostProgramPath("D:\\TOOL.EXE"), host("tool"));
  EXPECT_EQ(*dos->hostProgramPath("d:\\tool.com"), host("tool"));
  EXPECT_EQ(*dos->hostProgramPath("D:\\BOTH.EXE"), host("both.exe"));
  EXPECT_EQ(*dos->hostProgramPath("D:\\DATA.EXE"), host("DATA.EXE"));  // not executable
  EXPECT_EQ(*dos->hostProgramPath("D:\\TOOL.BAT"), host("TOOL.BAT"));
  EXPECT_FALSE(dos->hostProgramPath("D:\\NOPE\\TOOL.EXE").has_value());
  // So the shell's own checks for a program file see it.
  std::uint8_t attributes = 0;
  EXPECT_EQ(dos->getAttributes("D:\\TOOL.EXE", attributes), dos::Error::kOk);
  EXPECT_EQ(dos->getAttributes("D:\\DATA.EXE", attributes), dos::Error::kFileNotFound);
}

TEST_F(DosPaths, DrivesValidOnlyWhenMapped) {
  EXPECT_TRUE(dos->driveValid(2));
  EXPECT_TRUE(dos->driveValid(3));
  EXPECT_FALSE(dos->driveValid(0));
  EXPECT_FALSE(dos->driveValid(200));
  EXPECT_FALSE(dos->setCurrentDrive(4));
  EXPECT_EQ(dos->currentDrive(), 3);
  EXPECT_TRUE(dos->setCurrentDrive(2));
  EXPECT_EQ(dos->currentDirectory().substr(0, 2), "C:");
}

}  // namespace
