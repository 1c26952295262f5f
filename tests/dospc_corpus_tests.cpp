// The corpus of DOS programs run on the whole PC, each on a fresh drive D:,
// against the results DOSBox gave for them (tests/dospc/expected/, made by
// tools/dos_differential.py --record), with the deviations listed there in
// place of DOSBox's lines. Then the console program with typed keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dospc/run_program.hpp"
#include "support/temp_drive.hpp"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// "*" and "?" as the deviations file uses them.
bool Matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (Matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  if (text.empty() || (pattern[0] != '?' && pattern[0] != text[0])) return false;
  return Matches(pattern.substr(1), text.substr(1));
}

struct Deviation {
  std::string file, theirs, ours;
};

std::vector<Deviation> LoadDeviations() {
  std::vector<Deviation> out;
  std::ifstream in(std::string(ZELM_DOS_EXPECTED) + "/deviations.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    std::stringstream fields(line);
    for (std::string part; std::getline(fields, part, '|');) parts.push_back(part);
    if (parts.size() == 4) out.push_back({parts[0], parts[1], parts[2]});
    EXPECT_EQ(parts.size(), 4u) << line;
  }
  return out;
}

// DOSBox's bytes with the deviations put in, in order, each after the last.
std::string WithDeviations(const std::string& name, const std::string& bytes,
                           const std::vector<Deviation>& deviations) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  std::size_t at = 0;
  for (const Deviation& d : deviations) {
    if (d.file != name) continue;
    for (std::size_t i = at; i < lines.size(); ++i) {
      if (Matches(d.theirs, lines[i])) {
        lines[i] = d.ours;
        at = i + 1;
        break;
      }
    }
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
  return out;
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

// The expected bytes with each line that has a "*" (a deviation of ours that
// changes from run to run) taken from what the program wrote where it
// matches, so that only real differences show.
std::string AcceptingRunToRunLines(const std::string& want, const std::string& got) {
  std::vector<std::string> wanted = Lines(want);
  std::vector<std::string> written = Lines(got);
  if (wanted.size() != written.size()) return want;
  std::string out;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    bool runToRun = wanted[i].find('*') != std::string::npos && Matches(wanted[i], written[i]);
    out += (i ? "\r\n" : "") + (runToRun ? written[i] : wanted[i]);
  }
  return out;
}

class Corpus : public TempDrive {
 protected:
  dospc::RunResult run(const std::string& program, const std::string& keys = "",
                       const std::string& tail = "") {
    std::filesystem::copy_file(std::string(ZELM_DOS_CORPUS) + "/" + program, host(program));
    dospc::RunRequest request;
    request.program = "D:\\" + program;
    request.keys = keys;
    request.tail = tail;
    return dospc::RunProgram(*dos, request);
  }
  // Every file the program left, by its upper-case DOS name.
  std::map<std::string, std::string> filesLeft(const std::string& program) const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::string name = Upper(fs::relative(entry.path(), root).string());
      for (char& c : name) c = c == '/' ? '\\' : c;
      if (name != program) out[name] = ReadAll(entry.path());
    }
    return out;
  }
};

TEST_F(Corpus, EveryProgramLeavesWhatDosBoxLeftSaveTheKnownDeviations) {
  std::vector<Deviation> deviations = LoadDeviations();
  int programs = 0;
  for (const auto& expected : fs::directory_iterator(ZELM_DOS_EXPECTED)) {
    if (!expected.is_directory()) continue;
    std::string program = expected.path().filename().string() + ".COM";
    SCOPED_TRACE(program);
    ++programs;
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    makeDos();
    dospc::RunResult out = run(program);
    ASSERT_TRUE(out.loaded) << out.message;
    EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
    std::map<std::string, std::string> want;
    for (const auto& file : fs::directory_iterator(expected.path())) {
      std::string name = file.path().filename().string();
      for (char& c : name) c = c == '!' ? '\\' : c;
      want[name] = WithDeviations(name, ReadAll(file.path()), deviations);
    }
    std::map<std::string, std::string> got = filesLeft(program);
    for (const auto& [name, bytes] : want) {
      auto found = got.find(name);
      if (found == got.end()) {
        ADD_FAILURE() << name << " was not written";
        continue;
      }
      EXPECT_EQ(found->second, AcceptingRunToRunLines(bytes, found->second)) << name;
    }
    for (const auto& [name, bytes] : got) EXPECT_EQ(want.count(name), 1u) << name << " is extra";
  }
  EXPECT_GE(programs, 7);
}

TEST_F(Corpus, ConsoleProgramWithTypedKeysAndItsOwnBreakHandler) {
  // A line with a correction, two keys, F1 as 0 and its scan code, Ctrl+C
  // (caught: the call is made again and gets "z"), a line for handle 0.
  dospc::RunResult out = run("CONSOLE.COM", std::string("abx\bc\rkn\0;\x03zhello\r", 18));
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.output.substr(0, 6), "ABCDE\n");
  EXPECT_NE(out.output.find("abx\b \bc\r"), std::string::npos) << out.output;
  EXPECT_NE(out.output.find("k^C\r\nz"), std::string::npos) << out.output;  // echoed by 01h
  EXPECT_EQ(filesLeft("CONSOLE.COM")["CONSOLE.OUT"],
            "write handle 1 c=0 ax=0003\r\n"
            "line length=03\r\n"
            "line=[abc.]\r\n"
            "key 01h=6B\r\n"
            "key 08h=6E\r\n"
            "extended=00\r\n"
            "scan=3B\r\n"
            "after break=7A\r\n"
            "breaks=01\r\n"
            "read handle 0 c=0 ax=0007\r\n"
            "read=[hello]\r\n"
            "key waiting=00\r\n"
            "direct: none\r\n");
}

TEST_F(Corpus, CtrlCEndsAProgramThatKeepsTheDefaultHandler) {
  // At its first console call: the program ends there and writes nothing.
  dospc::RunResult out = run("CONSOLE.COM", "\x03");
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.output, "^C\r\n");
  EXPECT_EQ(filesLeft("CONSOLE.COM")["CONSOLE.OUT"], "");
}

// Ctrl+C typed at each console input function. Where the program's own
// handler returns, DOS makes the call again and it gets the keys after the
// Ctrl+C; with DOS's handler the program ends there, and its parent learns
// from 4Dh that Ctrl+C ended it. Direct input (06h, 07h) takes it as a key.
TEST_F(Corpus, CtrlCAtEachConsoleInputFunction) {
  struct Case {
    const char* tail;
    std::string keys;
    const char* shown;   // on the console, from the start
    const char* noted;   // BREAKS.OUT
    const char* parent;  // PARENT.OUT; null: run without a parent
  };
  const Case cases[] = {
      {" AH",
       "ab\x03"
       "cd\r",
       "ab^C\r\ncd\r", "before\r\nline=[cd.]\r\nbreaks=01\r\n", nullptr},
      {" RH", "xy\x03z\r", "xy^C\r\nz\r\n",
       "before\r\nread c=0 ax=0003\r\ntext=[z..]\r\nbreaks=01\r\n", nullptr},
      {" 1H", "\x03k", "^C\r\nk", "before\r\nkey=6B\r\nbreaks=01\r\n", nullptr},
      {" 8H", "\x03m", "^C\r\n", "before\r\nkey=6D\r\nbreaks=01\r\n", nullptr},
      {" 7H", "\x03", "", "before\r\nkey=03\r\nbreaks=00\r\n", nullptr},
      {" 6H", "\x03", "", "before\r\nkey=03\r\nbreaks=00\r\n", nullptr},
      {" PA-", "ab\x03", "ab^C\r\n", "before\r\n", "child ended=0100\r\n"},
      {" PR-", "xy\x03", "xy^C\r\n", "before\r\n", "child ended=0100\r\n"},
      {" P1-", "\x03", "^C\r\n", "before\r\n", "child ended=0100\r\n"},
      {" P8-", "\x03", "^C\r\n", "before\r\n", "child ended=0100\r\n"},
      {" P7-", "\x03", "", "before\r\nkey=03\r\nbreaks=00\r\n", "child ended=0000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    makeDos();
    dospc::RunResult out = run("BREAKS.COM", c.keys, c.tail);
    ASSERT_TRUE(out.loaded) << out.message;
    EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.output, c.shown);
    std::map<std::string, std::string> left = filesLeft("BREAKS.COM");
    EXPECT_EQ(left["BREAKS.OUT"], c.noted);
    if (c.parent != nullptr) {
      EXPECT_EQ(left["PARENT.OUT"], c.parent);
    }
  }
}

}  // namespace
