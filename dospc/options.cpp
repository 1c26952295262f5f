#include "dospc/options.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/cp437.hpp"

namespace dospc {

namespace {

int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x06) return 2;
  if ((lead >> 4) == 0x0E) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

// UTF-8 as code page 437; a character the code page lacks, and a byte that
// is no UTF-8, become '?'.
std::string Cp437FromUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    int length = SequenceLength(lead);
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; valid && k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      cp = cp << 6 | (next & 0x3F);
    }
    if (!valid) {
      out.push_back('?');
      ++i;
      continue;
    }
    std::optional<std::uint8_t> mapped = cp437::FromCodePoint(cp);
    out.push_back(mapped ? static_cast<char>(*mapped) : '?');
    i += static_cast<std::size_t>(length);
  }
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& parameters, Options& options,
                  std::string& error) {
  options = Options{};
  bool tailGiven = false;
  std::size_t i = 0;
  for (; i < parameters.size(); ++i) {
    const std::string& p = parameters[i];
    if (p == "--") {
      ++i;
      break;
    }
    if (p == "--help" || p == "-h") {
      options.help = true;
      return true;
    }
    if (p == "--version") {
      options.version = true;
      return true;
    }
    if (StartsWith(p, "--tail=")) {
      options.tail = Cp437FromUtf8(std::string_view(p).substr(7));
      tailGiven = true;
    } else if (StartsWith(p, "--report=")) {
      options.reportFile = p.substr(9);
      if (options.reportFile.empty()) {
        error = "--report needs a file name";
        return false;
      }
    } else if (StartsWith(p, "-") && p.size() > 1) {
      error = "unknown option " + p + " (see zelmdos --help)";
      return false;
    } else {
      break;
    }
  }
  if (i >= parameters.size()) {
    error = "no program given (see zelmdos --help)";
    return false;
  }
  options.program = parameters[i++];
  if (options.program == "/C" || options.program == "/c") {
    options.commandLine = true;
    options.program.clear();
    std::string words;
    for (; i < parameters.size(); ++i) words += (words.empty() ? "" : " ") + parameters[i];
    options.line = Cp437FromUtf8(words);
    if (tailGiven) {
      error = "--tail and /C cannot go together";
      return false;
    }
    if (options.line.size() > kMaxLine) {
      error = "the command line is longer than 127 bytes";
      return false;
    }
    return true;
  }
  if (i < parameters.size()) {
    if (tailGiven) {
      error = "--tail and words after the program cannot go together";
      return false;
    }
    std::string words;
    for (; i < parameters.size(); ++i) words += " " + parameters[i];
    options.tail = Cp437FromUtf8(words);
  }
  if (options.tail.size() > kMaxTail) {
    error = "the command tail is longer than 126 bytes";
    return false;
  }
  return true;
}

std::string UsageText() {
  return "Usage: zelmdos [OPTION]... PROGRAM [WORD]...\n"
         "  or:  zelmdos [OPTION]... /C LINE...\n"
         "Runs the DOS program PROGRAM (.COM or .EXE, a host path or a DOS path) in the\n"
         "terminal and exits with its return code. The WORDs, joined by blanks, are its\n"
         "command tail. A batch file (.BAT) runs on the PC's command processor with the\n"
         "WORDs as its parameters; /C runs LINE (the words joined by blanks) there, as\n"
         "COMMAND /C does, and exits with the last program's return code.\n"
         "\n"
         "  --tail=TEXT    the command tail exactly as TEXT (no WORDs then)\n"
         "  --report=FILE  when the program cannot run or ends abnormally, one line\n"
         "                 there (\"graphics\", or \"error: \" and why) instead of a\n"
         "                 message on standard error\n"
         "  --help         this text\n"
         "  --version      the version\n"
         "\n"
         "Drives come from the machine settings (ZELM_DRIVE_<letter>; C: is /), the\n"
         "current directory is the working directory. Ctrl+\\ ends the program at once,\n"
         "Ctrl+Z stops zelmdos as a job.\n";
}

}  // namespace dospc
