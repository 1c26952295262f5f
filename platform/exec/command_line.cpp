#include "platform/exec/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/dos/dos_names.hpp"
#include "platform/dos/dos_rules.hpp"
#include "platform/exec/command_tokens.hpp"
#include "platform/exec/dos_emulator.hpp"
#include "platform/exec/exec_internal.hpp"

namespace dos {

using exec_internal::Join;

namespace {

using exec_internal::IsBlank;
using exec_internal::IsDriveLetter;
using tokens::Token;

bool StartsWithDrive(std::string_view word) {
  return word.size() >= 2 && IsDriveLetter(word[0]) && word[1] == ':';
}

bool EndsWithBat(std::string_view name) {
  return name.size() >= 4 && EqualNoCaseAscii(name.substr(name.size() - 4), ".BAT");
}

bool HasDosProgramExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return EqualNoCaseAscii(ext, ".EXE") || EqualNoCaseAscii(ext, ".COM") ||
         EqualNoCaseAscii(ext, ".BAT");
}

// Text from the DOS side in the host's encoding.
std::string HostText(std::string_view dosText) {
  return HostFormOfDosName(dosText);
}

// --- DOS names in host form -------------------------------------------------------

// The host device a DOS device name stands for; nothing for any other name.
// No printer, serial port or clock stands behind the others: they take
// output and give end of file, as NUL.
std::optional<std::string> HostDeviceOf(std::string_view dosName) {
  switch (dos::DeviceOf(dosName)) {
    case Device::kNone:
      return std::nullopt;
    case Device::kCon:
      return "/dev/tty";
    case Device::kNul:
    case Device::kPrn:
    case Device::kAux:
    case Device::kClock:
      return "/dev/null";
  }
  return std::nullopt;
}

// The host path of a DOS path: a device as its device, a name below a
// directory that does not exist by its names as typed.
std::optional<std::string> HostPathOf(const Dos& dos, std::string_view dosPath) {
  if (std::optional<std::string> device = HostDeviceOf(dosPath)) return device;
  return dos.hostPathByName(dosPath);
}

// A word of a tail in the form the program gets it.
std::string TailWord(const Dos& dos, const std::string& word) {
  if (StartsWithDrive(word)) {
    if (std::optional<std::string> path = HostPathOf(dos, word)) return *path;
  }
  return HostText(word);
}

// The file a redirection names: a DOS name in host form, a device as its
// device.
std::string RedirectionTarget(const Dos& dos, const std::string& name) {
  if (name.empty()) return name;
  std::optional<std::string> path = HostPathOf(dos, name);
  return path ? *path : HostText(name);
}

// The program a command word names, as the DOS command processor finds it:
// the name ends at a switch character, and a name with a DOS path or a
// program extension is looked for in the current directory and then along
// PATH, a name without an extension also as .COM, .EXE and .BAT. A DOS
// program or DOS batch file is the PC's; a host program gives the host words
// that start it (a host script's interpreter first). Nothing for other words
// (host commands, shell built-ins).
struct FoundCommand {
  bool dosProgram = false;
  std::vector<std::string> words;  // a host program's
  std::string file;                // a DOS program's host file
  std::string switches;            // from the name's first '/' on, as given
};

std::optional<std::string> RegularFile(const Dos& dos, std::string_view dosName, bool asProgram) {
  std::optional<std::string> file =
      asProgram ? dos.hostProgramPath(dosName) : dos.hostPath(dosName);
  struct stat st {};
  if (!file || ::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return file;
}

std::optional<FoundCommand> FindCommand(const Dos& dos, std::string_view word,
                                        const std::string& batchShell) {
  if (word.empty() || word[0] == '/') return std::nullopt;
  std::size_t slash = word.find('/');
  std::string_view program = word.substr(0, slash);
  std::string_view switches = slash == std::string_view::npos ? "" : word.substr(slash);
  bool hasPath = program.find_first_of(":\\") != std::string_view::npos;
  bool hasExtension = HasDosProgramExtension(program);
  if (!hasPath && !hasExtension) return std::nullopt;
  for (const std::string& place : ProgramSearchPlaces(dos, program)) {
    std::optional<std::string> file = RegularFile(dos, place, true);
    if (!hasExtension) {
      for (const char* ext : {".COM", ".EXE", ".BAT"}) {
        if (file) break;
        std::optional<std::string> dosFile = RegularFile(dos, place + ext, false);
        if (dosFile && IsDosProgramFile(*dosFile)) file = dosFile;
      }
    }
    if (!file) continue;
    FoundCommand found;
    found.switches = std::string(switches);
    if (IsDosProgramFile(*file)) {
      found.dosProgram = true;
      found.file = *file;
    } else {
      found.words = EndsWithBat(program) ? BatchFileWords(*file, batchShell)
                                         : std::vector<std::string>{*file};
    }
    return found;
  }
  return std::nullopt;
}

// A DOS program's command within a host line: its tail as typed, its
// redirections (the host shell's), and the PC's words that run it. The
// redirections are taken out of the tail as a DOS command processor takes
// them out; the blanks that ended the tail separated it from what followed.
class PcCommand {
 public:
  explicit PcCommand(const FoundCommand& found) : file_(found.file), tail_(found.switches) {}
  void blank(std::string_view raw) { blank_ = std::string(raw); }
  void word(std::string_view raw) {
    tail_ += blank_;
    blank_.clear();
    tail_ += raw;
  }
  void redirection(std::string_view text) {
    redirections_ += ' ';
    redirections_ += text;
  }
  const std::string& file() const { return file_; }
  const std::string& tail() const { return tail_; }
  // The command for the host shell, every word quoted.
  std::string text(const std::vector<std::string>& pc) const {
    std::string out;
    for (const std::string& w : pc) out += ShellQuote(w) + ' ';
    out += ShellQuote("--tail=" + HostText(tail_)) + " '--' " + ShellQuote(file_);
    return out + redirections_;
  }

 private:
  std::string file_;
  std::string tail_;
  std::string blank_;
  std::string redirections_;
};

bool AllDigits(std::string_view word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
}

// A host shell word after which a command word follows: a reserved word
// that comes before a command, or an assignment.
bool KeepsCommandPosition(std::string_view raw) {
  for (std::string_view reserved :
       {"!", "{", "if", "then", "else", "elif", "while", "until", "do"}) {
    if (raw == reserved) return true;
  }
  std::size_t equals = raw.find('=');
  if (equals == 0 || equals == std::string_view::npos) return false;
  std::string_view name = raw.substr(0, equals);
  if (name[0] >= '0' && name[0] <= '9') return false;
  return name.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
         std::string_view::npos;
}

// --- Host command lines ------------------------------------------------------

// A host path written inside quotes of the given kind.
std::string InsideQuotes(std::string_view path, char quote) {
  std::string out;
  for (char c : path) {
    if (quote == '\'' && c == '\'') {
      out += "'\\''";
    } else {
      if (quote == '"' && (c == '"' || c == '\\' || c == '$' || c == '`')) out += '\\';
      out += c;
    }
  }
  return out;
}

// A DOS name outside quotes for the host shell, quoted. Wildcards in the last
// name stay open to the shell's pattern matching, with letters of either case.
std::string HostWord(const Dos& dos, std::string_view word) {
  std::size_t split = word.find_last_of("\\/:");
  std::string_view last = word.substr(split + 1);
  if (last.find_first_of("*?") == std::string_view::npos) {
    std::optional<std::string> path = HostPathOf(dos, word);
    return path ? ShellQuote(*path) : HostText(word);
  }
  std::optional<std::string> directory = dos.hostPathByName(word.substr(0, split + 1));
  if (!directory || last.find_first_of("'\"[]$`\\") != std::string_view::npos) {
    return HostText(word);
  }
  std::string pattern;
  if (last == "*.*") last = "*";  // every name, with or without a dot, as in DOS
  for (char c : last) {
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (upper != lower) {
      pattern += std::string("[") + lower + upper + "]";
    } else {
      pattern += c;
    }
  }
  return ShellQuote(Join(*directory, "")) + HostText(pattern);
}

// One word of a host line as the host shell gets it: its DOS-path parts in
// host form, outside quotes quoted, inside quotes escaped for them and kept
// inside (a name right inside the quotes runs to where they close, one after
// a blank inside them to the next blank); every other byte in the host's
// encoding.
std::string HostLineWord(const Dos& dos, std::string_view raw, bool redirectionTarget) {
  if (redirectionTarget && raw.find_first_of("\"'") == std::string_view::npos) {
    if (std::optional<std::string> device = HostDeviceOf(raw)) return ShellQuote(*device);
  }
  std::string out;
  char quote = 0;  // the quote that the text at `at` stands in, or 0
  bool nameStart = true;
  std::size_t at = 0;
  while (at < raw.size()) {
    char c = raw[at];
    if (quote == 0) {
      if (c == '"' || c == '\'') {
        quote = c;
        out += c;
        ++at;
        nameStart = true;
        continue;
      }
      std::size_t start = at;
      while (at < raw.size() && raw[at] != '"' && raw[at] != '\'') ++at;
      std::string_view part = raw.substr(start, at - start);
      out += nameStart && StartsWithDrive(part) ? HostWord(dos, part) : HostText(part);
      nameStart = false;
      continue;
    }
    if (c == quote) {
      quote = 0;
      out += c;
      ++at;
      nameStart = true;
      continue;
    }
    if (quote == '"' && c == '\\' && at + 1 < raw.size()) {
      out += HostText(raw.substr(at, 2));
      at += 2;
      nameStart = false;
      continue;
    }
    if (IsBlank(c)) {
      out += c;
      ++at;
      nameStart = true;
      continue;
    }
    if (nameStart && StartsWithDrive(raw.substr(at))) {
      bool wholeQuote = raw[at - 1] == quote;
      std::size_t start = at;
      while (at < raw.size() && raw[at] != quote && (wholeQuote || !IsBlank(raw[at]))) ++at;
      std::string_view name = raw.substr(start, at - start);
      std::optional<std::string> path = HostPathOf(dos, name);
      out += path ? InsideQuotes(*path, quote) : HostText(name);
      nameStart = false;
      continue;
    }
    out += HostText(raw.substr(at, 1));
    ++at;
    nameStart = false;
  }
  return out;
}

}  // namespace

std::vector<std::string> BatchFileWords(const std::string& file, const std::string& batchShell) {
  std::vector<std::string> words;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buffer[256];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::string_view head(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (head.substr(0, 2) == "#!") {
      // As the kernel reads the line: the interpreter, then at most one
      // argument, the rest of the line.
      std::string_view line = head.substr(2, head.find('\n') - 2);
      while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
      std::size_t start = line.find_first_not_of(" \t");
      if (start != std::string_view::npos) {
        std::size_t end = line.find_first_of(" \t", start);
        words.emplace_back(line.substr(start, end - start));
        if (end != std::string_view::npos) {
          std::size_t argument = line.find_first_not_of(" \t", end);
          if (argument != std::string_view::npos) words.emplace_back(line.substr(argument));
        }
      }
    }
  }
  if (words.empty()) words.push_back(batchShell);
  words.push_back(file);
  return words;
}

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::vector<std::string> TailArguments(const Dos& dos, std::string_view tail) {
  std::vector<std::string> words;
  for (const Token& token : tokens::Tokenize(tail, tokens::kTail)) {
    if (token.kind == Token::Kind::kWord)
      words.push_back(TailWord(dos, tokens::Unquoted(token.raw)));
  }
  return words;
}

namespace {

// The host words of a found host program, quoted, with its switches.
std::string HostCommandText(const FoundCommand& found, bool quoteSwitches) {
  std::string out;
  for (const std::string& w : found.words) {
    if (!out.empty()) out += ' ';
    out += ShellQuote(w);
  }
  if (!found.switches.empty()) {
    out += ' ';
    out += quoteSwitches ? ShellQuote(HostText(found.switches)) : HostText(found.switches);
  }
  return out;
}

// Notes a line that is one DOS program and its words alone: the program its
// first word, and no operator in it.
void NoteLone(ShellLine& line, const PcCommand& command, bool anyOperator, bool pcFirst) {
  if (anyOperator || !pcFirst || line.dosPrograms != 1) return;
  line.lone = true;
  line.loneFile = command.file();
  line.loneTail = command.tail();
}

}  // namespace

ShellLine DosLineForShell(const Dos& dos, std::string_view line, const LinePrograms& programs) {
  std::vector<Token> pieces = tokens::Tokenize(line, tokens::kDosLine);
  ShellLine result;
  std::string& out = result.text;
  auto add = [&out](std::string_view piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  std::optional<PcCommand> pc;
  std::optional<PcCommand> first;
  auto endCommand = [&]() {
    if (!pc) return;
    add(pc->text(programs.pc));
    if (!first) first = pc;
    pc.reset();
  };
  bool commandPosition = true;
  bool anyOperator = false;
  int words = 0;  // command words before the first DOS program
  bool pcFirst = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Token& token = pieces[i];
    if (token.kind == Token::Kind::kBlank) {
      if (pc) pc->blank(token.raw);
      continue;
    }
    if (token.kind == Token::Kind::kOperator) anyOperator = true;
    if (token.kind == Token::Kind::kOperator && token.raw == "|") {
      endCommand();
      add("|");
      commandPosition = true;
      continue;
    }
    if (token.kind == Token::Kind::kOperator) {
      // A redirection without a file name is quoted empty: the host shell
      // refuses it as DOS did.
      std::size_t next = i + 1;
      if (next < pieces.size() && pieces[next].kind == Token::Kind::kBlank) ++next;
      std::string target;
      if (next < pieces.size() && pieces[next].kind == Token::Kind::kWord) {
        target = tokens::Unquoted(pieces[next].raw);
        i = next;
      }
      std::string redirection =
          std::string(token.raw) + ' ' + ShellQuote(RedirectionTarget(dos, target));
      if (pc) {
        pc->redirection(redirection);
      } else {
        add(redirection);
      }
      continue;
    }
    if (pc) {
      pc->word(token.raw);
      continue;
    }
    std::string word = tokens::Unquoted(token.raw);
    if (commandPosition) {
      commandPosition = false;
      if (std::optional<FoundCommand> found = FindCommand(dos, word, programs.batchShell)) {
        if (found->dosProgram) {
          if (++result.dosPrograms == 1) pcFirst = words == 0;
          pc.emplace(*found);
        } else {
          ++words;
          add(HostCommandText(*found, true));
        }
        continue;
      }
    }
    ++words;
    add(ShellQuote(TailWord(dos, word)));
  }
  endCommand();
  if (first) NoteLone(result, *first, anyOperator, pcFirst);
  return result;
}

ShellLine HostLineForShell(const Dos& dos, std::string_view line, const LinePrograms& programs) {
  std::vector<Token> pieces = tokens::Tokenize(line, tokens::kHostLine);
  ShellLine result;
  std::string& out = result.text;
  std::optional<PcCommand> pc;
  std::optional<PcCommand> first;
  std::string blankAfterPc;      // the blanks that ended a DOS program's words
  std::string descriptorPrefix;  // the "2" of a DOS program's "2>"
  auto endCommand = [&]() {
    if (!pc) return;
    out += pc->text(programs.pc);
    out += blankAfterPc;
    blankAfterPc.clear();
    if (!first) first = pc;
    pc.reset();
  };
  bool commandPosition = true;
  bool anyOperator = false;
  int words = 0;  // command words before the first DOS program
  bool pcFirst = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Token& token = pieces[i];
    switch (token.kind) {
      case Token::Kind::kBlank:
        if (pc) {
          pc->blank(token.raw);
          blankAfterPc = token.raw;
        } else {
          out += token.raw;
        }
        break;
      case Token::Kind::kOperator:
        anyOperator = true;
        if (tokens::IsRedirection(token.raw)) {
          // The file (or descriptor) after it, in host form.
          std::string redirection = descriptorPrefix + std::string(token.raw);
          descriptorPrefix.clear();
          std::size_t next = i + 1;
          if (next < pieces.size() && pieces[next].kind == Token::Kind::kBlank) {
            redirection += pieces[next].raw;
            ++next;
          }
          if (next < pieces.size() && pieces[next].kind == Token::Kind::kWord) {
            redirection += HostLineWord(dos, pieces[next].raw, true);
            i = next;
          } else {
            i = next - 1;
          }
          if (pc) {
            pc->redirection(redirection);
          } else {
            out += redirection;
          }
          break;
        }
        endCommand();
        out += token.raw;
        if (tokens::StartsACommand(token.raw)) commandPosition = true;
        break;
      case Token::Kind::kWord: {
        bool descriptor = AllDigits(token.raw) && i + 1 < pieces.size() &&
                          pieces[i + 1].kind == Token::Kind::kOperator &&
                          tokens::IsRedirection(pieces[i + 1].raw);
        if (pc) {
          // "2>" names a descriptor of the redirection, not a word of the tail.
          if (descriptor) {
            descriptorPrefix = token.raw;
          } else {
            pc->word(token.raw);
          }
          blankAfterPc.clear();
          break;
        }
        if (commandPosition && !descriptor &&
            token.raw.find_first_of("\"'") == std::string_view::npos) {
          if (std::optional<FoundCommand> found =
                  FindCommand(dos, token.raw, programs.batchShell)) {
            commandPosition = false;
            if (found->dosProgram) {
              if (++result.dosPrograms == 1) pcFirst = words == 0;
              pc.emplace(*found);
            } else {
              ++words;
              out += HostCommandText(*found, false);
            }
            break;
          }
        }
        ++words;
        out += HostLineWord(dos, token.raw, false);
        if (!KeepsCommandPosition(token.raw)) commandPosition = false;
        break;
      }
    }
  }
  endCommand();
  if (first) NoteLone(result, *first, anyOperator, pcFirst);
  return result;
}

}  // namespace dos
