// The pieces of a command line as the command processor takes it apart:
// pipes and redirections, the command word, the words of its tail, and the
// batch parameters and variables put into a batch file's line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.hpp"

namespace dospc::command {

// The longest line the command processor takes (DOS's buffered input holds
// 127 characters before the CR).
constexpr std::size_t kLongestLine = 127;

struct Redirection {
  std::string input;   // "< NAME"
  std::string output;  // "> NAME" or ">> NAME"
  bool append = false;
};

// One command of a pipeline, its redirections taken out.
struct Stage {
  std::string command;
  Redirection redirect;
};

// Splits a line at "|" and takes "<", ">" and ">>" with their names out of
// each command. False for a pipe or redirection with nothing on one side.
bool SplitPipeline(std::string_view line, std::vector<Stage>& stages);

// The command word, upper case, and what follows it from the delimiter on
// (the program's tail, or the internal command's arguments). Leading blanks
// and separators are skipped.
struct CommandWord {
  std::string name;
  std::string typed;  // the name as it was typed
  std::string rest;
};
CommandWord SplitCommand(std::string_view text);

// The words of a tail: blanks, tabs, ",", ";" and "=" separate; a "/"
// starts a switch of its own ("/W/P" is two words).
std::vector<std::string> Words(std::string_view tail);

// A batch line with %0-%9 (from the parameters after `shift`), %% and
// %NAME% (through `variable`, empty when unset) put in.
std::string ExpandBatchLine(std::string_view line, const std::vector<std::string>& parameters,
                            const std::function<std::string(const std::string&)>& variable);

bool IsBlank(char c);
bool IsSeparator(char c);  // blank, tab, ",", ";", "="
// The text from its first character that is no blank, or no separator.
std::string_view SkipBlanks(std::string_view text);
std::string_view SkipSeparators(std::string_view text);

}  // namespace dospc::command
