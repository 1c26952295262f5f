// DOS programs handed to the built-in PC: the program beside the shell is
// preferred to one along PATH, it gets the tail and a report file, what it
// reports becomes the box, a graphics program goes to the emulator, batch
// files run on it and the dosbox setting keeps the emulator; within a
// command line the host shell's redirections apply around it. Stand-in programs record
// their arguments, so no emulator is needed.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"
#include "platform/exec/dos_emulator.hpp"
#include "support/temp_drive.hpp"

namespace {

namespace fs = std::filesystem;

class PcRunTest : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    fs::create_directories(host("bin"));
    fs::create_directories(host("tmp"));
    std::ofstream(host("GAME.COM"), std::ios::binary) << std::string("\xB4\x4C\xCD\x21", 4);
    std::ofstream(host("GO.BAT"), std::ios::binary) << "@echo off\r\n";
    usePc(host("zelmdos"));
    useEnvironment();
  }

  // A stand-in program that records its arguments in `record`, writes the
  // line in the file `say` (when there is one) to its --report file and
  // ends with status 7. It needs no PATH: only the shell's own commands.
  void makeStandIn(const std::string& path, const std::string& record) {
    std::ofstream(path) << "#!/bin/sh\n"
                        << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record << "\n"
                        << "for a in \"$@\"; do case \"$a\" in --report=*)\n"
                        << "  if [ -f " << host("say") << " ]; then read -r l < " << host("say")
                        << "; printf '%s\\n' \"$l\" > \"${a#--report=}\"; fi;; esac; done\n"
                        << "exit 7\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  void usePc(const std::string& path) { makeStandIn(path, host("pc-args")); }
  // PATH holds only the test's own programs (on a merged /usr, /bin would
  // bring the machine's emulator and PC along).
  void useEnvironment(bool withEmulator = false) {
    if (withEmulator) makeStandIn(host("bin/dosbox"), host("dosbox-args"));
    makeDos("", {"PATH=" + host("bin"), "TMPDIR=" + host("tmp"), "SDL_VIDEODRIVER=dummy"});
  }
  std::vector<std::string> recorded(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(host(name));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The PC gets the tail, the shell's DOS environment (but PATH and COMSPEC,
// which it makes itself from the same host variables in 8.3 names) and a
// pipe for its report: nothing is made in TMPDIR.
TEST_F(PcRunTest, TheProgramBesideTheShellGetsTheTailTheEnvironmentAndItsStatusComesBack) {
  makeDos("", {"PATH=" + host("bin"), "TMPDIR=" + host("tmp"), "lower=caf\xC3\xA9 \xE2\x82\xAC"});
  dos::ExecResult run = runner->execute("D:\\GAME.COM", "A>B \x82t\x82");
  EXPECT_TRUE(dos::Ok(run.error));
  EXPECT_EQ(run.exitStatus, 7);
  std::vector<std::string> args = recorded("pc-args");
  ASSERT_EQ(args.size(), 7u);
  // The tail as the item holds it, a command processor's blank first, in
  // the host's encoding; nothing in it is a redirection. The last screen
  // stays as the program left it, for the shell's prompt over it.
  EXPECT_EQ(args[0], "--tail= A>B \xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(std::regex_match(args[1], std::regex("--report=/dev/fd/[0-9]+"))) << args[1];
  EXPECT_EQ(args[2], "--keep-screen");
  // The DOS environment's text (é as code page 437's 82h, € which it lacks
  // as "?") back in UTF-8 for the command line.
  EXPECT_EQ(args[3], "--env=TMPDIR=" + host("tmp"));
  EXPECT_EQ(args[4], "--env=LOWER=caf\xC3\xA9 ?");
  EXPECT_EQ(args[5], "--");
  EXPECT_EQ(args[6], host("GAME.COM"));
  EXPECT_TRUE(fs::is_empty(host("tmp")));
  EXPECT_EQ(runner->takeRunProblem(), "");
}

TEST_F(PcRunTest, ThePcAlongPathServesWhenNoneIsBesideTheShell) {
  fs::remove(host("zelmdos"));
  makeStandIn(host("bin/zelmdos"), host("path-args"));
  EXPECT_EQ(runner->execute("D:\\GAME.COM", "").exitStatus, 7);
  EXPECT_EQ(recorded("path-args").back(), host("GAME.COM"));
}

TEST_F(PcRunTest, WhatThePcReportsBecomesTheBox) {
  std::ofstream(host("say")) << "error: GAME.COM: invalid opcode at 1000:0104\n";
  dos::ExecResult run = runner->execute("D:\\GAME.COM", "");
  EXPECT_EQ(run.error, dos::Error::kBadFormat);
  EXPECT_EQ(runner->takeRunProblem(), "GAME.COM: invalid opcode at 1000:0104");
}

TEST_F(PcRunTest, AGraphicsProgramGoesToTheEmulatorOrSaysWhatItNeeds) {
  std::ofstream(host("say")) << "graphics\n";
  dos::ExecResult run = runner->execute("D:\\GAME.COM", "");
  EXPECT_FALSE(dos::Ok(run.error));  // no emulator on this PATH
  EXPECT_EQ(runner->takeRunProblem(), "DOS program needs a graphics screen: DOSBox with a display");

  useEnvironment(true);
  run = runner->execute("D:\\GAME.COM", "");
  EXPECT_EQ(run.exitStatus, 7);
  ASSERT_FALSE(recorded("dosbox-args").empty());
  EXPECT_EQ(recorded("dosbox-args")[0], "-conf");

  // A batch file is not run again from its start: its earlier lines may
  // have moved or erased files.
  fs::remove(host("dosbox-args"));
  run = runner->execute("D:\\GO.BAT", "");
  EXPECT_FALSE(dos::Ok(run.error));
  EXPECT_EQ(runner->takeRunProblem(),
            "a batch file started a graphics program: ZELM_DOS_EMULATOR=dosbox runs it in DOSBox");
  EXPECT_FALSE(fs::exists(host("dosbox-args")));
}

TEST_F(PcRunTest, BatchFilesRunOnThePcAndTheDosboxSettingKeepsTheEmulator) {
  useEnvironment(true);
  EXPECT_EQ(runner->execute("D:\\GO.BAT", "one D:\\TWO").exitStatus, 7);
  std::vector<std::string> args = recorded("pc-args");
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args[0], "--tail= one D:\\TWO");  // a batch file's parameters as DOS names
  EXPECT_EQ(args.back(), host("GO.BAT"));
  EXPECT_FALSE(fs::exists(host("dosbox-args")));
  // A linked item's line through the command processor: the batch file with
  // the document in DOS form.
  fs::remove(host("pc-args"));
  EXPECT_EQ(runner->execute("C:\\BIN\\SH", "/C D:\\GO.BAT /R D:\\DOC.TXT").exitStatus, 7);
  args = recorded("pc-args");
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args[0], "--tail= /R D:\\DOC.TXT");
  EXPECT_EQ(args.back(), host("GO.BAT"));
  EXPECT_FALSE(fs::exists(host("dosbox-args")));

  fs::remove(host("pc-args"));
  runner->emulator.program = "dosbox";
  for (const char* program : {"D:\\GAME.COM", "D:\\GO.BAT"}) {
    fs::remove(host("dosbox-args"));
    EXPECT_EQ(runner->execute(program, "").exitStatus, 7);
    EXPECT_FALSE(recorded("dosbox-args").empty());
  }
  EXPECT_FALSE(fs::exists(host("pc-args")));
}

// On the command processor's routes a DOS program anywhere in the line runs
// on the PC within the host line: the shell's redirections, pipes and
// separators apply around it, and its own words reach it as typed.
TEST_F(PcRunTest, ADosProgramWithinALineRunsOnThePcInsideTheHostShellsLine) {
  // A stand-in that prints its tail and what it reads (when that is no
  // terminal), and ends with status 3.
  std::ofstream(host("zelmdos"))
      << "#!/bin/sh\n"
      << "for a; do case $a in --tail=*) printf 'pc%s\\n' \"${a#--tail=}\";; esac; done\n"
      << "[ -t 0 ] || while read -r l; do printf 'in:%s\\n' \"$l\"; done\n"
      << "exit 3\n";
  makeDos("", {"PATH=" + host("bin"), "TMPDIR=" + host("tmp"), "COMSPEC=/bin/sh"});
  std::string comspec = dos->getEnv("COMSPEC");
  struct Case {
    dos::LineMeaning meaning;
    const char* line;
    int status;
    const char* out;  // OUT.TXT afterwards
  };
  const Case cases[] = {
      {dos::LineMeaning::kHost, "D:\\GAME.COM -2 D:\\IN.TXT > D:\\OUT.TXT", 3,
       "pc -2 D:\\IN.TXT\n"},
      {dos::LineMeaning::kHost, "echo abc | D:\\GAME.COM >D:\\OUT.TXT", 3, "pc\nin:abc\n"},
      {dos::LineMeaning::kHost,
       "true; D:\\GAME.COM x | while read -r l; do echo \"<$l>\"; done > D:\\OUT.TXT", 0,
       "<pc x>\n"},
      {dos::LineMeaning::kHost, "D:\\GO.BAT a >> D:\\OUT.TXT && echo no >>D:\\OUT.TXT", 3,
       "old\npc a\n"},
      // A line with DOS meaning (/N, the swap fallback): only < > >> | are
      // the shell's.
      {dos::LineMeaning::kDos, "D:\\GAME.COM a;b >D:\\OUT.TXT", 3, "pc a;b\n"},
      {dos::LineMeaning::kDos, "GAME.COM p <D:\\IN.TXT|D:\\GAME.COM q >D:\\OUT.TXT", 3,
       "pc q\nin:pc p\nin:in:in-line\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(host("OUT.TXT")) << "old\n";
    std::ofstream(host("IN.TXT")) << "in-line\n";
    ASSERT_EQ(dos->changeDirectory("D:\\"), dos::Error::kOk);
    dos::ExecResult run = runner->execute(comspec, std::string("/C ") + c.line, c.meaning);
    EXPECT_TRUE(dos::Ok(run.error));
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(read("OUT.TXT"), c.out);
  }
  EXPECT_TRUE(fs::is_empty(host("tmp")));
}

// Without the PC, a line that holds a DOS program beside other commands is
// not run, and the box says why.
TEST_F(PcRunTest, ALineWithADosProgramAndNoPcRunsNothing) {
  makeDos("", {"PATH=" + host("bin"), "TMPDIR=" + host("tmp"), "COMSPEC=/bin/sh"});
  std::string comspec = dos->getEnv("COMSPEC");
  const char* line = "/C echo x > D:\\OUT.TXT; D:\\GAME.COM";
  struct Case {
    const char* emulator;
    bool removePc;
    const char* problem;
  };
  const Case cases[] = {
      {"dosbox", false,
       "a DOS program within a command line runs on zelmdos only: ZELM_DOS_EMULATOR is dosbox"},
      {"", false, "DOS programs are off: ZELM_DOS_EMULATOR is empty"},
      {"builtin", true, "DOS program needs zelmdos, the PC that runs it: not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emulator);
    runner->emulator.program = c.emulator;
    if (c.removePc) fs::remove(host("zelmdos"));
    EXPECT_FALSE(dos::Ok(runner->execute(comspec, line, dos::LineMeaning::kHost).error));
    EXPECT_EQ(runner->takeRunProblem(), c.problem);
    EXPECT_FALSE(fs::exists(host("OUT.TXT")));
  }
}

TEST_F(PcRunTest, WithNoMachineTheBoxSaysWhatIsMissing) {
  fs::remove(host("zelmdos"));
  dos::ExecResult run = runner->execute("D:\\GAME.COM", "");
  EXPECT_FALSE(dos::Ok(run.error));
  EXPECT_EQ(runner->takeRunProblem(), "DOS program needs zelmdos, the PC that runs it: not found");
  runner->emulator.program = "";
  EXPECT_FALSE(dos::Ok(runner->execute("D:\\GAME.COM", "").error));
  EXPECT_EQ(runner->takeRunProblem(), "DOS programs are off: ZELM_DOS_EMULATOR is empty");
}

}  // namespace
