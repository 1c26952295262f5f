#include <signal.h>

#include <vector>

#include "support/temp_drive.hpp"

namespace {

using dos::Error;

class DosExec : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    mkdir("Data");
    write("Data/File.txt", "");
    mkdir("Sub Dir");
    // Writes its arguments, its working directory and PATH, one per line.
    write("show",
          "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$OUT\"\npwd -P >>\"$OUT\"\n"
          "printf '%s\\n' \"$PATH\" >>\"$OUT\"\nexit 7\n",
          0755);
    makeDos("", {"PATH=/usr/bin:/bin", "OUT=" + host("out.txt")});
    dos->beforeChild = [this] { events.push_back("before"); };
    dos->afterChild = [this] { events.push_back("after"); };
  }
  std::string real(const std::string& name) const {
    char buffer[PATH_MAX];
    return ::realpath(host(name).c_str(), buffer) ? buffer : "";
  }
  std::vector<std::string> events;
};

TEST_F(DosExec, RunsAProgramWithItsArgumentsInHostForm) {
  ASSERT_EQ(dos->changeDirectory("D:\\DATA"), Error::kOk);
  dos::ExecResult r = dos->execute("D:\\SHOW.EXE", " d:\\data\\file.txt \"two  words\" /X C:\\");
  EXPECT_EQ(r.error, Error::kOk);
  EXPECT_EQ(r.exitStatus, 7);
  // A drive word is translated with the host's case; the child starts in the
  // current directory and sees the host's own PATH.
  EXPECT_EQ(read("out.txt"),
            host("Data/File.txt") + "\ntwo  words\n/X\n/\n" + real("Data") + "\n/usr/bin:/bin\n");
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(dos->currentDirectory(), "D:\\DATA");  // a direct run does not move it
}

TEST_F(DosExec, MissingOrUnrunnableProgramsGiveDosCodes) {
  write("plain.exe", "data", 0644);
  mkdir("Dir.exe");
  EXPECT_EQ(dos->execute("D:\\NONE.EXE", "").error, Error::kFileNotFound);
  EXPECT_EQ(dos->execute("D:\\NODIR\\NONE.EXE", "").error, Error::kFileNotFound);
  EXPECT_EQ(dos->execute("", "").error, Error::kFileNotFound);
  EXPECT_EQ(dos->execute("D:\\PLAIN.EXE", "").error, Error::kAccessDenied);
  EXPECT_EQ(dos->execute("D:\\DIR.EXE", "").error, Error::kAccessDenied);
  EXPECT_TRUE(events.empty());
}

TEST_F(DosExec, AnExecutableWithoutAFormatRunsAsAShellScript) {
  write("noshebang", "exit 5\n", 0755);
  EXPECT_EQ(dos->execute("D:\\NOSHEBANG.EXE", "").exitStatus, 5);
}

TEST_F(DosExec, CommandProcessorLineKeepsTheDirectoryItEndsIn) {
  std::string comspec = dos->getEnv("COMSPEC");
  ASSERT_EQ(comspec, dos->dosPath("/bin/sh"));
  dos::ExecResult r = dos->execute(comspec, "/C cd D:\\DATA && exit 3");
  EXPECT_EQ(r.error, Error::kOk);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(dos->currentDirectory(), "D:\\DATA");
  // Relative moves from there, a name with a blank, and redirection to a DOS name.
  r = dos->execute(comspec, "/c cd .. ; cd \"Sub Dir\" ; echo hi >D:\\DATA\\NOTE.TXT");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(dos->currentDirectory(), "D:\\SUB DIR");
  EXPECT_EQ(read("Data/NOTE.TXT"), "hi\n");
  // A line may end on another drive.
  r = dos->execute(comspec, "/C cd /usr");
  EXPECT_EQ(dos->currentDirectory(), "C:\\USR");
  EXPECT_EQ(*dos->currentDirectory(3), "D:\\SUB DIR");
  EXPECT_EQ(events.size(), 6u);
}

TEST_F(DosExec, DosWildcardsInALineMatchHostNamesOfEitherCase) {
  write("Data/Other.TXT", "");
  write("Data/noext", "");
  std::string comspec = dos->getEnv("COMSPEC");
  ASSERT_EQ(dos->execute(comspec, "/C ls -d D:\\DATA\\*.txt >D:\\LIST").exitStatus, 0);
  EXPECT_EQ(read("LIST"), host("Data/File.txt") + "\n" + host("Data/Other.TXT") + "\n");
  ASSERT_EQ(dos->execute(comspec, "/C cd D:\\DATA && ls *.* >D:\\LIST").exitStatus, 0);
  EXPECT_EQ(read("LIST"), "File.txt\nOther.TXT\n");  // a bare word is the shell's own
  ASSERT_EQ(dos->execute(comspec, "/C ls D:*.* >D:\\LIST").exitStatus, 0);
  EXPECT_EQ(read("LIST"), host("Data/File.txt") + "\n" + host("Data/Other.TXT") + "\n" +
                              host("Data/noext") + "\n");
}

TEST_F(DosExec, ADirectoryThatNoDriveMapsIsNotTaken) {
  dos::Dos onlyD({{'C', host("Data")}, {'D', root}}, "/zelm", root, {});
  std::string comspec = onlyD.getEnv("COMSPEC");
  EXPECT_EQ(comspec, "");  // /bin/sh has no DOS name here
  ASSERT_EQ(onlyD.changeDirectory("D:\\SUB DIR"), Error::kOk);
  write("sh", "#!/bin/sh\nexec /bin/sh \"$@\"\n", 0755);
  EXPECT_EQ(onlyD.execute("D:\\SH", "/C cd /").exitStatus, 0);
  EXPECT_EQ(onlyD.currentDirectory(), "D:\\SUB DIR");
  EXPECT_EQ(onlyD.execute("D:\\SH", "/C cd ..").exitStatus, 0);
  EXPECT_EQ(onlyD.currentDirectory(), "D:\\");
}

TEST_F(DosExec, ALineThatExecsOrFailsStillReportsItsStatus) {
  std::string comspec = dos->getEnv("COMSPEC");
  EXPECT_EQ(dos->execute(comspec, "/C exit 9").exitStatus, 9);
  EXPECT_EQ(dos->execute(comspec, "/C nosuchcommand-zelm 2>/dev/null").exitStatus, 127);
  EXPECT_EQ(dos->execute(comspec, "/C cd D:\\DATA; exec true").exitStatus, 0);
  EXPECT_EQ(dos->currentDirectory(), "D:\\");  // exec left no note
}

TEST_F(DosExec, BatchFilesRunAsScriptsOfTheShell) {
  // A host script (its "#!" line), not executable: a batch file of DOS's
  // own would go to the DOS emulator.
  write("Go.bat", "#!/bin/sh\necho \"$1\" >\"$OUT\"\nexit 4\n", 0644);
  dos::ExecResult r = dos->execute("D:\\GO.BAT", "D:\\DATA");
  EXPECT_EQ(r.error, Error::kOk);
  EXPECT_EQ(r.exitStatus, 4);
  EXPECT_EQ(read("out.txt"), host("Data") + "\n");
  // Through the command processor, as the shell starts a batch file.
  r = dos->execute(dos->getEnv("COMSPEC"), "/C D:\\GO.BAT word");
  EXPECT_EQ(r.exitStatus, 4);
  EXPECT_EQ(read("out.txt"), "word\n");
}

TEST_F(DosExec, TheCommandWordIsFoundAsDosFindsIt) {
  mkdir("Bin");
  write("Bin/tool", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" >\"$OUT\"\n", 0755);
  write("Bin/Here.bat", "#!/bin/sh\necho bat \"$1\" >\"$OUT\"\n", 0644);
  makeDos("", {"PATH=" + host("Bin"), "OUT=" + host("out.txt")});
  std::string comspec = dos->getEnv("COMSPEC");
  // Along the DOS PATH, and a switch right after the name is an argument.
  ASSERT_EQ(dos->execute(comspec, "/C TOOL.EXE/X D:\\DATA").exitStatus, 0);
  EXPECT_EQ(read("out.txt"), host("Bin/tool") + "|/X|" + host("Data") + "|");
  // In the current directory, as DOS looks there first.
  ASSERT_EQ(dos->changeDirectory("D:\\BIN"), Error::kOk);
  ASSERT_EQ(dos->execute(comspec, "/C here.bat one").exitStatus, 0);
  EXPECT_EQ(read("out.txt"), "bat one\n");
  // Host commands and built-ins are the host shell's.
  ASSERT_EQ(dos->execute(comspec, "/C echo TOOL.EXE >D:\\OUT.TXT").exitStatus, 0);
  EXPECT_EQ(read("out.txt"), "TOOL.EXE\n");
}

TEST_F(DosExec, AnotherCommandProcessorGetsSlashCAndTheLine) {
  write("other", "#!/bin/sh\nprintf '%s|' \"$@\" >\"$OUT\"\n", 0755);
  makeDos("", {"OUT=" + host("out.txt"), "COMSPEC=" + host("other")});
  ASSERT_EQ(dos->getEnv("COMSPEC"), "D:\\OTHER");
  EXPECT_EQ(dos->execute("D:\\OTHER", "/C dir D:\\DATA").exitStatus, 0);
  EXPECT_EQ(read("out.txt"), "/C|dir D:\\DATA|");
}

TEST_F(DosExec, InterruptsReachTheChildButNotTheShell) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  std::string comspec = dos->getEnv("COMSPEC");
  // The child's interrupt to its parent is ignored while the shell waits.
  EXPECT_EQ(dos->execute(comspec, "/C kill -INT $PPID; exit 2").exitStatus, 2);
  // The child itself has the default handling and dies of it.
  EXPECT_EQ(dos->execute(comspec, "/C kill -INT $$; sleep 1").exitStatus, 128 + SIGINT);
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
