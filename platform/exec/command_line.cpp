#include "platform/exec/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/dos/dos_names.hpp"
#include "platform/dos/dos_rules.hpp"
#include "platform/exec/command_tokens.hpp"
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
// PATH. Gives the host words that start it (a batch file's interpreter
// first) and the switches that followed the name; nothing for other words
// (host commands, shell built-ins).
struct FoundCommand {
  std::vector<std::string> words;
  std::string switches;
};

std::optional<FoundCommand> FindCommand(const Dos& dos, std::string_view word,
                                        const std::string& batchShell) {
  if (word.empty() || word[0] == '/') return std::nullopt;
  std::size_t slash = word.find('/');
  std::string_view program = word.substr(0, slash);
  std::string_view switches = slash == std::string_view::npos ? "" : word.substr(slash);
  bool hasPath = program.find_first_of(":\\") != std::string_view::npos;
  if (!hasPath && !HasDosProgramExtension(program)) return std::nullopt;
  std::vector<std::string> candidates = ProgramSearchPlaces(dos, program);
  for (const std::string& candidate : candidates) {
    std::optional<std::string> file = dos.hostProgramPath(candidate);
    struct stat st {};
    if (!file || ::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    FoundCommand found;
    found.words =
        EndsWithBat(program) ? BatchFileWords(*file, batchShell) : std::vector<std::string>{*file};
    found.switches = HostText(switches);
    return found;
  }
  return std::nullopt;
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
// encoding. A command word that names a DOS program becomes its host words.
std::string HostLineWord(const Dos& dos, std::string_view raw, bool commandPosition,
                         bool redirectionTarget, const std::string& batchShell) {
  if (raw.find_first_of("\"'") == std::string_view::npos) {
    if (redirectionTarget) {
      if (std::optional<std::string> device = HostDeviceOf(raw)) return ShellQuote(*device);
    }
    if (commandPosition) {
      if (std::optional<FoundCommand> found = FindCommand(dos, raw, batchShell)) {
        std::string out;
        for (const std::string& w : found->words) {
          if (!out.empty()) out += ' ';
          out += ShellQuote(w);
        }
        if (!found->switches.empty()) out += ' ' + found->switches;
        return out;
      }
    }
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

std::string DosLineForShell(const Dos& dos, std::string_view line, const std::string& batchShell) {
  std::vector<Token> pieces = tokens::Tokenize(line, tokens::kDosLine);
  std::string out;
  auto add = [&out](std::string_view piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  bool commandPosition = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Token& token = pieces[i];
    if (token.kind == Token::Kind::kBlank) continue;
    if (token.kind == Token::Kind::kOperator && token.raw == "|") {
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
      add(std::string(token.raw) + ' ' + ShellQuote(RedirectionTarget(dos, target)));
      continue;
    }
    std::string word = tokens::Unquoted(token.raw);
    if (commandPosition) {
      commandPosition = false;
      if (std::optional<FoundCommand> found = FindCommand(dos, word, batchShell)) {
        for (const std::string& w : found->words) add(ShellQuote(w));
        if (!found->switches.empty()) add(ShellQuote(found->switches));
        continue;
      }
    }
    add(ShellQuote(TailWord(dos, word)));
  }
  return out;
}

std::string HostLineForShell(const Dos& dos, std::string_view line, const std::string& batchShell) {
  std::string out;
  bool commandPosition = true;
  bool redirectionTarget = false;
  for (const Token& token : tokens::Tokenize(line, tokens::kHostLine)) {
    switch (token.kind) {
      case Token::Kind::kBlank:
        out += token.raw;
        break;
      case Token::Kind::kOperator:
        out += token.raw;
        if (tokens::StartsACommand(token.raw)) commandPosition = true;
        redirectionTarget = tokens::IsRedirection(token.raw);
        break;
      case Token::Kind::kWord:
        out += HostLineWord(dos, token.raw, commandPosition, redirectionTarget, batchShell);
        commandPosition = false;
        redirectionTarget = false;
        break;
    }
  }
  return out;
}

}  // namespace dos
