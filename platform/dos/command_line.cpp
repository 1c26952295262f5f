#include "platform/dos/command_line.hpp"

#include <sys/stat.h>

#include <optional>

#include "platform/dos/dos_host.hpp"

namespace dos {

namespace {

using host::IsBlank;
using host::IsDriveLetter;

bool StartsWithDrive(std::string_view word) {
  return word.size() >= 2 && IsDriveLetter(word[0]) && word[1] == ':';
}

bool EndsWithBat(std::string_view name) {
  return name.size() >= 4 && host::EqualNoCase(name.substr(name.size() - 4), ".BAT");
}

bool HasDosProgramExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return host::EqualNoCase(ext, ".EXE") || host::EqualNoCase(ext, ".COM") ||
         host::EqualNoCase(ext, ".BAT");
}

void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

// One word from `at`, which is not a blank: double quotes group and are
// removed; outside them the word ends at a blank or at a byte of `stops`.
std::string ReadWord(std::string_view text, std::size_t& at, std::string_view stops) {
  std::string word;
  bool quoted = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (IsBlank(c) || stops.find(c) != std::string_view::npos)) break;
    word += c;
  }
  return word;
}

// A word of a tail in the form the program gets it.
std::string TailWord(const Dos& dos, std::string word) {
  if (StartsWithDrive(word)) {
    if (std::optional<std::string> path = dos.hostPath(word)) return *path;
  }
  return word;
}

// The program a command word names, as the DOS command processor finds it:
// the name ends at a switch character, and a name with a DOS path or a
// program extension is looked for in the current directory and then along
// PATH. Gives the host words that start it (the batch shell first for a
// batch file) and the switches that followed the name; nothing for other
// words (host commands, shell built-ins).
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
  std::vector<std::string> candidates = host::ProgramSearchPlaces(dos, program);
  for (const std::string& candidate : candidates) {
    std::optional<std::string> file = dos.hostProgramPath(candidate);
    struct stat st {};
    if (!file || ::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    FoundCommand found;
    if (EndsWithBat(program)) found.words.push_back(batchShell);
    found.words.push_back(*file);
    found.switches = std::string(switches);
    return found;
  }
  return std::nullopt;
}

// The file a redirection names: a DOS name in host form, NUL the null device.
std::string RedirectionTarget(const Dos& dos, const std::string& name) {
  if (host::EqualNoCase(name, "NUL")) return "/dev/null";
  if (name.empty()) return name;
  std::optional<std::string> path = dos.hostPath(name);
  return path ? *path : name;
}

// --- Host command lines ------------------------------------------------------

bool IsLinePunctuation(char c) {
  return c == ';' || c == '|' || c == '&' || c == '<' || c == '>' || c == '(' || c == ')';
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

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
    std::optional<std::string> path = dos.hostPath(word);
    return path ? ShellQuote(*path) : std::string(word);
  }
  std::optional<std::string> directory = dos.hostPath(word.substr(0, split + 1));
  if (!directory || last.find_first_of("'\"[]$`\\") != std::string_view::npos) {
    return std::string(word);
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
  return ShellQuote(host::Join(*directory, "")) + pattern;
}

}  // namespace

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
  std::size_t at = 0;
  for (;;) {
    SkipBlanks(tail, at);
    if (at >= tail.size()) break;
    words.push_back(TailWord(dos, ReadWord(tail, at, "")));
  }
  return words;
}

std::string DosLineForShell(const Dos& dos, std::string_view line, const std::string& batchShell) {
  constexpr std::string_view kOperators = "|<>";
  std::string out;
  bool commandPosition = true;
  std::size_t at = 0;
  auto add = [&out](std::string_view piece) {
    if (!out.empty()) out += ' ';
    out += piece;
  };
  for (;;) {
    SkipBlanks(line, at);
    if (at >= line.size()) break;
    char c = line[at];
    if (c == '|') {
      add("|");
      commandPosition = true;
      ++at;
      continue;
    }
    if (c == '<' || c == '>') {
      ++at;
      bool append = c == '>' && at < line.size() && line[at] == '>';
      if (append) ++at;
      std::string_view op = append ? ">>" : (c == '<' ? "<" : ">");
      SkipBlanks(line, at);
      std::string target;
      if (at < line.size() && kOperators.find(line[at]) == std::string_view::npos) {
        target = ReadWord(line, at, kOperators);
      }
      // A redirection without a file name is quoted empty: the host shell
      // refuses it as DOS did.
      std::string redirection(op);
      redirection += ' ';
      redirection += ShellQuote(RedirectionTarget(dos, target));
      add(redirection);
      continue;
    }
    std::string word = ReadWord(line, at, kOperators);
    if (commandPosition) {
      commandPosition = false;
      if (std::optional<FoundCommand> found = FindCommand(dos, word, batchShell)) {
        for (const std::string& w : found->words) add(ShellQuote(w));
        if (!found->switches.empty()) add(ShellQuote(found->switches));
        continue;
      }
    }
    add(ShellQuote(TailWord(dos, std::move(word))));
  }
  return out;
}

std::string HostLineForShell(const Dos& dos, std::string_view line, const std::string& batchShell) {
  std::string out;
  char quote = 0;  // the quote that the text at `at` stands in, or 0
  bool commandPosition = true;
  bool wordStart = true;
  std::size_t at = 0;
  while (at < line.size()) {
    char c = line[at];
    if (quote == 0) {
      if (IsBlank(c) || IsLinePunctuation(c)) {
        if (c == ';' || c == '|' || c == '&' || c == '(' || c == ')') commandPosition = true;
        out += c;
        ++at;
        wordStart = true;
        continue;
      }
      if (IsQuote(c)) {
        quote = c;
        out += c;
        ++at;
        wordStart = true;
        commandPosition = false;
        continue;
      }
      std::size_t start = at;
      while (at < line.size() && !IsBlank(line[at]) && !IsLinePunctuation(line[at]) &&
             !IsQuote(line[at])) {
        ++at;
      }
      std::string_view word = line.substr(start, at - start);
      std::optional<FoundCommand> found;
      if (wordStart && commandPosition) found = FindCommand(dos, word, batchShell);
      if (found) {
        // The command word became its host program.
        for (std::size_t i = 0; i < found->words.size(); ++i) {
          if (i > 0) out += ' ';
          out += ShellQuote(found->words[i]);
        }
        if (!found->switches.empty()) {
          out += ' ';
          out += found->switches;
        }
      } else if (wordStart && StartsWithDrive(word)) {
        out += HostWord(dos, word);
      } else {
        out += word;
      }
      commandPosition = false;
      wordStart = false;
      continue;
    }
    // Inside quotes: a DOS-path word is translated and stays inside them.
    if (c == quote) {
      quote = 0;
      out += c;
      ++at;
      wordStart = true;
      continue;
    }
    if (quote == '"' && c == '\\' && at + 1 < line.size()) {
      out += line.substr(at, 2);
      at += 2;
      wordStart = false;
      continue;
    }
    if (IsBlank(c)) {
      out += c;
      ++at;
      wordStart = true;
      continue;
    }
    if (wordStart && StartsWithDrive(line.substr(at))) {
      // Quotes that open right before the name group it to where they
      // close, blanks and all; after a blank inside them it ends at a blank.
      bool wholeQuote = line[at - 1] == quote;
      std::size_t start = at;
      while (at < line.size() && line[at] != quote && (wholeQuote || !IsBlank(line[at]))) ++at;
      std::string_view word = line.substr(start, at - start);
      std::optional<std::string> path = dos.hostPath(word);
      out += path ? InsideQuotes(*path, quote) : std::string(word);
      wordStart = false;
      continue;
    }
    out += c;
    ++at;
    wordStart = false;
  }
  return out;
}

}  // namespace dos
