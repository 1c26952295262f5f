// DOS programs handed to the built-in PC: the program beside the shell is
// preferred to one along PATH, it gets the tail and a report file, what it
// reports becomes the box, a graphics program goes to the emulator, and batch
// files and the dosbox setting keep the emulator. Stand-in programs record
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
  ASSERT_EQ(args.size(), 6u);
  // The tail as the item holds it, a command processor's blank first, in
  // the host's encoding; nothing in it is a redirection.
  EXPECT_EQ(args[0], "--tail= A>B \xC3\xA9t\xC3\xA9");
  EXPECT_TRUE(std::regex_match(args[1], std::regex("--report=/dev/fd/[0-9]+"))) << args[1];
  // The DOS environment's text (é as code page 437's 82h, € which it lacks
  // as "?") back in UTF-8 for the command line.
  EXPECT_EQ(args[2], "--env=TMPDIR=" + host("tmp"));
  EXPECT_EQ(args[3], "--env=LOWER=caf\xC3\xA9 ?");
  EXPECT_EQ(args[4], "--");
  EXPECT_EQ(args[5], host("GAME.COM"));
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
}

TEST_F(PcRunTest, BatchFilesAndTheDosboxSettingKeepTheEmulator) {
  useEnvironment(true);
  EXPECT_EQ(runner->execute("D:\\GO.BAT", "").exitStatus, 7);
  EXPECT_FALSE(recorded("dosbox-args").empty());
  EXPECT_FALSE(fs::exists(host("pc-args")));

  fs::remove(host("dosbox-args"));
  runner->emulator.program = "dosbox";
  EXPECT_EQ(runner->execute("D:\\GAME.COM", "").exitStatus, 7);
  EXPECT_FALSE(recorded("dosbox-args").empty());
  EXPECT_FALSE(fs::exists(host("pc-args")));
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
