#include "dospc/options.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/cp437.hpp"
#include "platform/host/long_options.hpp"

namespace dospc {

namespace {

// UTF-8 as code page 437, a character the code page lacks as '?'; nothing
// for text that is no UTF-8 (an overlong form would smuggle a "/" or a
// blank past whatever looked at the bytes).
std::optional<std::string> Cp437FromUtf8(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::optional<char32_t> cp = cp437::NextUtf8(text, i);
    if (!cp) return std::nullopt;
    std::optional<std::uint8_t> mapped = cp437::FromCodePoint(*cp);
    out.push_back(mapped ? static_cast<char>(*mapped) : '?');
  }
  return out;
}

enum Spec : std::size_t { kTail, kReport, kEnv, kKeepScreen, kHelp, kVersion };
const std::vector<host_options::OptionSpec> kSpecs = {
    {"tail", 0, true},         {"report", 0, true},  {"env", 'e', true},
    {"keep-screen", 0, false}, {"help", 'h', false}, {"version", 0, false}};

// One -e NAME=VALUE as the environment holds it: the name in upper case, as
// DOS's SET gives it, the text in code page 437.
bool EnvironmentEntry(std::string_view given, std::string& entry, std::string& error) {
  std::size_t equals = given.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    error = "-e needs NAME=VALUE";
    return false;
  }
  std::optional<std::string> text = Cp437FromUtf8(given);
  if (!text) {
    error = "the variable " + std::string(given.substr(0, equals)) + " is not UTF-8";
    return false;
  }
  entry = std::move(*text);
  for (std::size_t i = 0; i < entry.size() && entry[i] != '='; ++i) {
    if (entry[i] >= 'a' && entry[i] <= 'z') entry[i] = static_cast<char>(entry[i] - 'a' + 'A');
  }
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& parameters, Options& options,
                  std::string& error) {
  options = Options{};
  host_options::ParsedOptions parsed;
  if (!host_options::ParseOptions(parameters, kSpecs, parsed, error)) {
    error += " (see zelmdos --help)";
    return false;
  }
  bool tailGiven = false;
  std::string_view tailText;
  for (const host_options::FoundOption& found : parsed.found) {
    switch (found.spec) {
      case kHelp:
        options.help = true;
        return true;
      case kVersion:
        options.version = true;
        return true;
      case kTail:
        tailText = found.value;
        tailGiven = true;
        break;
      case kKeepScreen:
        options.keepScreen = true;
        break;
      case kReport:
        options.reportFile = found.value;
        if (options.reportFile.empty()) {
          error = "--report needs a file name";
          return false;
        }
        break;
      case kEnv: {
        std::string entry;
        if (!EnvironmentEntry(found.value, entry, error)) return false;
        options.variables.push_back(std::move(entry));
        break;
      }
      default:
        break;
    }
  }
  std::size_t i = parsed.rest;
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
    std::optional<std::string> line = Cp437FromUtf8(words);
    if (!line) {
      error = "the command line is not UTF-8";
      return false;
    }
    options.line = std::move(*line);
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
  std::string words(tailText);
  if (i < parameters.size()) {
    if (tailGiven) {
      error = "--tail and words after the program cannot go together";
      return false;
    }
    for (; i < parameters.size(); ++i) words += " " + parameters[i];
  }
  std::optional<std::string> tail = Cp437FromUtf8(words);
  if (!tail) {
    error = "the command tail is not UTF-8";
    return false;
  }
  options.tail = std::move(*tail);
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
         "  -e, --env=NAME=VALUE\n"
         "                 sets NAME (in upper case, as SET does) in the program's\n"
         "                 environment, over COMSPEC, PATH and PROMPT; an empty VALUE\n"
         "                 takes NAME out; may be given again\n"
         "  --report=FILE  FILE is emptied; when the program cannot run or ends\n"
         "                 abnormally, one line there (\"graphics\", or \"error: \"\n"
         "                 and why) instead of a message on standard error\n"
         "  --keep-screen  the last screen stays as the program left it, colours and\n"
         "                 all, instead of as lines of text\n"
         "  --help         this text\n"
         "  --version      the version\n"
         "\n"
         "The program's environment holds COMSPEC, PATH and PROMPT in DOS form, and what\n"
         "-e sets. Drives come from the machine settings (ZELM_DRIVE_<letter>; C: is /),\n"
         "the current directory is the working directory. Ctrl+\\ ends the program at\n"
         "once, Ctrl+Z stops zelmdos as a job. Standard input, output and error that are\n"
         "files or pipes are DOS's handles 0, 1 and 2, byte for byte.\n";
}

}  // namespace dospc
