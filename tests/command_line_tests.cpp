// The command lines that a POSIX command processor is given, line in and
// line out: one tokenizer under every run's tail, the DOS meaning of lines
// built from menu fields and the host meaning of lines the user types.
#include <string>
#include <vector>

#include "platform/exec/command_line.hpp"
#include "support/temp_drive.hpp"

namespace {

class CommandLine : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    mkdir("Data");
    write("Data/File.txt", "");
    mkdir("Sub Dir");
    mkdir("Bin");
    write("Bin/tool", "#!/bin/sh\n", 0755);
    write("Bin/Plain.bat", "echo plain\n");
    write("Bin/Py.bat", "#!/usr/bin/python3 -u\nimport sys\n");
    write("Bin/Hello.com", std::string("\xB4\x4C\xCD\x21", 4));
    makeDos("", {"PATH=" + host("Bin")});
  }
  // Built by appending: GCC 12 misreads "'" + std::string&& in optimised builds.
  std::string q(const std::string& name) const {
    std::string quoted(1, '\'');
    quoted += host(name);
    quoted += '\'';
    return quoted;
  }
};

struct LineCase {
  const char* in;
  std::string out;
};

// CP437 0x82 is é, 0x90 É; UTF-8 gives them two bytes each.
constexpr const char* kCafe = "caf\xC3\xA9";

const dos::LinePrograms kPrograms{"/bin/sh", {"/pc/zelmdos", "-k"}};
const std::string kPc = "'/pc/zelmdos' '-k' ";

TEST_F(CommandLine, ATailSplitsIntoWordsInHostForm) {
  struct Case {
    const char* tail;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"two  words\" \"\" a\"b c\"d", {"two  words", "", "ab cd"}},
      {"\"unterminated x", {"unterminated x"}},
      {"A\\B /RD:\\DOCS\\X.TXT \\LONE %PATH% $HOME",
       {"A\\B", "/RD:\\DOCS\\X.TXT", "\\LONE", "%PATH%", "$HOME"}},
      {"d:\\data\\file.txt \"D:\\SUB DIR\" D:X",
       {host("Data/File.txt"), host("Sub Dir"), host("X")}},
      // Every word in the host's encoding, paths or not.
      {"CAF\x90 caf\x82 D:\\caf\x82.txt",
       {"CAF\xC3\x89", kCafe, host(std::string(kCafe) + ".txt")}},
      // Below a directory that is not there: translated by name all the same.
      {"D:\\NEW\\SUB D:\\DATA\\NONE\\F.TXT", {host("NEW/SUB"), host("Data/NONE/F.TXT")}},
      // Devices in any directory.
      {"D:\\NUL D:\\DATA\\CON.TXT d:\\prn", {"/dev/null", "/dev/tty", "/dev/null"}},
      {"Z:\\UNMAPPED", {"Z:\\UNMAPPED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(dos::TailArguments(*dos, c.tail), c.words);
  }
}

TEST_F(CommandLine, ALineWithDosMeaningQuotesEveryWordAndKeepsOnlyRedirectionsAndPipes) {
  const LineCase cases[] = {
      {"TOOL.EXE a;b $(x) `y` &&", q("Bin/tool") + " 'a;b' '$(x)' '`y`' '&&'"},
      {"TOOL.EXE/X it's", q("Bin/tool") + " '/X' 'it'\\''s'"},
      {"tool a|TOOL.EXE b", "'tool' 'a' | " + q("Bin/tool") + " 'b'"},
      {"x \"a|b\" \"c>d\"", "'x' 'a|b' 'c>d'"},
      {"x >D:\\OUT.TXT >> \"D:\\SUB DIR\\A.TXT\" <D:\\DATA\\FILE.TXT",
       "'x' > " + q("OUT.TXT") + " >> " + q("Sub Dir/A.TXT") + " < " + q("Data/File.txt")},
      {"x >", "'x' > ''"},
      {"x >|y", "'x' > '' | 'y'"},
      // Devices, never files, in any directory and with any extension.
      {"x >CON <NUL 2 >prn.txt >>D:\\DATA\\AUX",
       "'x' > '/dev/tty' < '/dev/null' '2' > '/dev/null' >> '/dev/null'"},
      {"echo x > LPT1 >>com4.txt <D:\\DATA\\CLOCK$",
       "'echo' 'x' > '/dev/null' >> '/dev/null' < '/dev/null'"},
      // A file below a missing directory, for the program to report.
      {"x >D:\\NODIR\\F.TXT", "'x' > " + q("NODIR/F.TXT")},
      {"x caf\x82 >caf\x82.txt",
       std::string("'x' '") + kCafe + "' > " + q(std::string(kCafe) + ".txt")},
      // A host script named .BAT goes to its own interpreter.
      {"PY.BAT a", "'/usr/bin/python3' '-u' " + q("Bin/Py.bat") + " 'a'"},
      // A DOS program or batch file goes to the PC with its tail as typed (DOS
      // paths stay, quotes too), its redirections and pipes the host shell's.
      {"PLAIN.BAT a", kPc + "'--tail= a' '--' " + q("Bin/Plain.bat")},
      {"HELLO.COM -2 D:\\DATA\\FILE.TXT >D:\\OUT.TXT",
       kPc + "'--tail= -2 D:\\DATA\\FILE.TXT' '--' " + q("Bin/Hello.com") + " > " + q("OUT.TXT")},
      {"tool a|D:\\BIN\\HELLO/X \"b  c\" > D:\\O.TXT d",
       "'tool' 'a' | " + kPc + "'--tail=/X \"b  c\" d' '--' " + q("Bin/Hello.com") + " > " +
           q("O.TXT")},
      {"HELLO.COM caf\x82;$x it's|HELLO.COM", kPc + "'--tail= caf\xC3\xA9;$x it'\\''s' '--' " +
                                                  q("Bin/Hello.com") + " | " + kPc +
                                                  "'--tail=' '--' " + q("Bin/Hello.com")},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(dos::DosLineForShell(*dos, c.in, kPrograms).text, c.out);
  }
}

TEST_F(CommandLine, AHostLineKeepsItsSyntaxAndTranslatesItsDosNames) {
  const LineCase cases[] = {
      {"echo $HOME; ls *.* && cat a|wc -l &", "echo $HOME; ls *.* && cat a|wc -l &"},
      {"cd D:\\ ; ls D:\\DATA", "cd '" + root + "' ; ls " + q("Data")},
      {"ls D:\\DATA\\*.txt", "ls " + q("Data/") + "*.[tT][xX][tT]"},
      {"ls D:\\DATA\\*.*", "ls " + q("Data/") + "*"},
      {"echo \"x D:\\DATA\" 'D:\\SUB DIR\\NEW' \"D:\\IT'S $X\"",
       "echo \"x " + host("Data") + "\" '" + host("Sub Dir/NEW") + "' \"" + host("IT'S \\$X") +
           "\""},
      // The whole line in the host's encoding, not only its DOS names.
      {"cat caf\x82.txt | grep \"\x90t\x82\"",
       std::string("cat ") + kCafe + ".txt | grep \"\xC3\x89t\xC3\xA9\""},
      {"mkdir -p D:\\NEW\\SUB", "mkdir -p " + q("NEW/SUB")},
      {"echo x > D:\\NODIR\\F.TXT", "echo x > " + q("NODIR/F.TXT")},
      // Devices as redirection targets and in DOS names; other words stay.
      {"echo hi >NUL 2> nul; cat <CON; echo NUL",
       "echo hi >'/dev/null' 2> '/dev/null'; cat <'/dev/tty'; echo NUL"},
      {"cp a D:\\DATA\\NUL", "cp a '/dev/null'"},
      {"echo x > LPT1; echo y >com2", "echo x > '/dev/null'; echo y >'/dev/null'"},
      // A command word that names a DOS program becomes its host words.
      {"TOOL.EXE/X a; PY.BAT", q("Bin/tool") + " /X a; '/usr/bin/python3' '-u' " + q("Bin/Py.bat")},
      {"echo TOOL.EXE \"TOOL.EXE\"", "echo TOOL.EXE \"TOOL.EXE\""},
      // A DOS program anywhere in the line runs on the PC within it: its own
      // words as typed, the host shell's redirections, pipes and separators
      // around it (a descriptor's "2>" is the shell's too).
      {"true; D:\\BIN\\HELLO.COM x", "true; " + kPc + "'--tail= x' '--' " + q("Bin/Hello.com")},
      {"echo abc | HELLO.COM $HOME \"a b\" D:\\X > D:\\OUT.TXT 2>&1; cat D:\\OUT.TXT",
       "echo abc | " + kPc + "'--tail= $HOME \"a b\" D:\\X' '--' " + q("Bin/Hello.com") + " > " +
           q("OUT.TXT") + " 2>&1; cat " + q("OUT.TXT")},
      {"cd D:\\DATA && HELLO.COM 2>nul x", "cd " + q("Data") + " && " + kPc + "'--tail= x' '--' " +
                                               q("Bin/Hello.com") + " 2>'/dev/null'"},
      {"if HELLO.COM; then X=1 PLAIN.BAT; fi", "if " + kPc + "'--tail=' '--' " +
                                                   q("Bin/Hello.com") + "; then X=1 " + kPc +
                                                   "'--tail=' '--' " + q("Bin/Plain.bat") + "; fi"},
      // Not a command word: a file name for the command.
      {"echo D:\\BIN\\HELLO.COM HELLO.COM", "echo " + q("Bin/Hello.com") + " HELLO.COM"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(dos::HostLineForShell(*dos, c.in, kPrograms).text, c.out);
  }
}

// A line that is a DOS program and its words alone runs as the program does
// by itself (the built-in PC's report, the emulator for graphics); one with
// anything more goes to the host shell.
TEST_F(CommandLine, ALoneDosProgramIsTold) {
  struct Case {
    const char* in;
    bool host;  // the line's meaning
    bool lone;
    const char* tail;
  };
  const Case cases[] = {
      {"  HELLO.COM  \"a  b\" D:\\X  ", false, true, "  \"a  b\" D:\\X"},
      {"D:\\BIN\\HELLO/X $y", true, true, "/X $y"},
      {"HELLO.COM a;b", false, true, " a;b"},
      {"HELLO.COM a;b", true, false, ""},
      {"HELLO.COM >x", false, false, ""},
      {"HELLO.COM a|tool", false, false, ""},
      {"X=1 HELLO.COM", true, false, ""},
      {"tool HELLO.COM", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    dos::ShellLine line = c.host ? dos::HostLineForShell(*dos, c.in, kPrograms)
                                 : dos::DosLineForShell(*dos, c.in, kPrograms);
    EXPECT_EQ(line.lone, c.lone);
    if (c.lone) {
      EXPECT_EQ(line.loneFile, host("Bin/Hello.com"));
      EXPECT_EQ(line.loneTail, c.tail);
    }
  }
}

}  // namespace
