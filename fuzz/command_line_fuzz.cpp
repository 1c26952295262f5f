// Any bytes as command tails and command lines, one a line: the first byte
// chooses how the rest is read. Whatever the quotes, operators and bytes, a
// line with DOS meaning comes out as single-quoted words, pipes and
// redirections to single-quoted files, so that no byte of the fields is shell
// syntax (a DOS program's PC words and tail too); a tail's words keep no
// double quote; and a host line without DOS names, devices or program names
// reaches the host shell byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/exec/command_line.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Drive D: over a directory with a few names, C: over "/".
class Drive {
 public:
  Drive() {
    base_ = testsupport::MakeTempDirectory("zelmline-");
    Check(!base_.empty());
    std::filesystem::create_directories(base_ + "/Data/Sub Dir");
    std::ofstream(base_ + "/Data/File.txt") << "x";
    std::ofstream(base_ + "/Data/Go.bat") << "#!/bin/sh -e\n";
    // A DOS program: lines that name it run it on the PC within the line.
    std::ofstream(base_ + "/Data/Run.com") << "\xB4\x4C\xCD\x21";
    dos_ = std::make_unique<dos::Dos>(std::map<char, std::string>{{'C', "/"}, {'D', base_}},
                                      base_ + "/zelm", base_ + "/Data",
                                      std::vector<std::string>{"PATH=" + base_ + "/Data"});
  }
  ~Drive() {
    dos_.reset();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  const dos::Dos& dos() const { return *dos_; }

 private:
  std::string base_;
  std::unique_ptr<dos::Dos> dos_;
};

const Drive& TheDrive() {
  static Drive drive;
  return drive;
}

// Skips one single-quoted word at `at`: quotes around text without a quote,
// joined by the escaped quote '\''.
bool SkipQuoted(std::string_view line, std::size_t& at) {
  for (;;) {
    if (at >= line.size() || line[at] != '\'') return false;
    std::size_t close = line.find('\'', at + 1);
    if (close == std::string_view::npos) return false;
    at = close + 1;
    if (line.compare(at, 2, "\\'") != 0) return true;
    at += 2;
  }
}

// Words, "|", and "<", ">" or ">>" each followed by a blank and one word,
// all separated by one blank.
void CheckDosLine(std::string_view out) {
  std::size_t at = 0;
  while (at < out.size()) {
    if (out[at] == '|') {
      ++at;
    } else if (out[at] == '<' || out[at] == '>') {
      at += out.compare(at, 2, ">>") == 0 ? 2 : 1;
      Check(at < out.size() && out[at] == ' ');
      ++at;
      Check(SkipQuoted(out, at));
    } else {
      Check(SkipQuoted(out, at));
    }
    if (at < out.size()) {
      Check(out[at] == ' ');
      ++at;
      Check(at < out.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const dos::Dos& d = TheDrive().dos();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    std::uint8_t op = static_cast<std::uint8_t>(line[0]) % 3;
    line.remove_prefix(1);
    switch (op) {
      case 0:
        for (const std::string& word : dos::TailArguments(d, line)) {
          Check(word.find('"') == std::string::npos);
        }
        break;
      case 1:
        CheckDosLine(dos::DosLineForShell(d, line, {"/bin/sh", {"zelmdos"}}).text);
        break;
      case 2: {
        std::string out = dos::HostLineForShell(d, line, {"/bin/sh", {"zelmdos"}}).text;
        bool plain = line.find_first_of(":.<>") == std::string_view::npos;
        for (char c : line) plain = plain && static_cast<std::uint8_t>(c) < 0x80;
        if (plain) Check(out == line);
        break;
      }
    }
  }
  return 0;
}
