#include "dospc/dos/command/line_parse.hpp"

namespace dospc::command {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsSeparator(char c) {
  return IsBlank(c) || c == ',' || c == ';' || c == '=';
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view SkipSeparators(std::string_view text) {
  while (!text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
  return text;
}

namespace {

bool EndsName(char c) {
  return IsBlank(c) || c == '<' || c == '>' || c == '|';
}

std::string Trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Takes the redirections out of one command; false when one has no name.
bool TakeRedirections(std::string_view text, Stage& stage) {
  std::string command;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c != '<' && c != '>') {
      command += c;
      ++i;
      continue;
    }
    bool append = c == '>' && i + 1 < text.size() && text[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < text.size() && IsBlank(text[i])) ++i;
    std::string name;
    while (i < text.size() && !EndsName(text[i])) name += text[i++];
    if (name.empty()) return false;
    if (c == '<') {
      stage.redirect.input = name;
    } else {
      stage.redirect.output = name;
      stage.redirect.append = append;
    }
  }
  // Blanks before a redirection stay, as DOS leaves them ("ECHO a >x" writes "a ").
  std::size_t begin = 0;
  while (begin < command.size() && IsBlank(command[begin])) ++begin;
  stage.command = command.substr(begin);
  return true;
}

}  // namespace

bool SplitPipeline(std::string_view line, std::vector<Stage>& stages) {
  stages.clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = line.find('|', start);
    std::string_view part =
        line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    Stage stage;
    if (!TakeRedirections(part, stage)) return false;
    bool empty = Trimmed(stage.command).empty();
    if (empty && bar != std::string_view::npos) return false;
    if (empty && !stages.empty()) return false;
    stages.push_back(stage);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return true;
}

CommandWord SplitCommand(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (IsSeparator(text[i]))) ++i;
  std::size_t begin = i;
  constexpr std::string_view kEnds = "/+\"<>|";
  while (i < text.size() && !IsSeparator(text[i]) &&
         kEnds.find(text[i]) == std::string_view::npos) {
    ++i;
  }
  std::string_view typed = text.substr(begin, i - begin);
  return CommandWord{UpperAscii(typed), std::string(typed), std::string(text.substr(i))};
}

std::vector<std::string> Words(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (IsSeparator(c) || (c == '/' && !word.empty())) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (IsSeparator(c)) continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string ExpandBatchLine(std::string_view line, const std::vector<std::string>& parameters,
                            const std::function<std::string(const std::string&)>& variable) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 >= line.size()) break;  // a lone % at the end goes
    char next = line[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next >= '0' && next <= '9') {
      auto n = static_cast<std::size_t>(next - '0');
      if (n < parameters.size()) out += parameters[n];
      ++i;
    } else {
      std::size_t close = line.find('%', i + 1);
      if (close == std::string_view::npos) continue;  // a lone % goes, the rest stays
      out += variable(UpperAscii(line.substr(i + 1, close - i - 1)));
      i = close;
    }
  }
  return out;
}

}  // namespace dospc::command
