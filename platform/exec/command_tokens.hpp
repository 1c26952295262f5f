// The one tokenizer under every command tail and command line: it splits a
// line into blanks, operators and words, by the grammar of a tail, of a line
// with DOS meaning or of a host shell's line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::tokens {

// What a line's bytes mean to the tokenizer.
struct Grammar {
  std::string_view quotes;     // bytes that open and close a quoted part
  std::string_view operators;  // bytes that stand apart from words outside quotes
  bool operatorRuns;           // a run of operator bytes is one operator ("&&", ">&")
  bool escapeInDoubleQuotes;   // a backslash inside "..." takes the next byte with it
};
// A command tail: blanks separate words, double quotes group.
constexpr Grammar kTail{"\"", "", false, false};
// A line with DOS meaning: redirections and pipes too, each on its own
// (">>" as one).
constexpr Grammar kDosLine{"\"", "|<>", false, false};
// A host shell's line: both quotes, and the shell's own punctuation.
constexpr Grammar kHostLine{"\"'", ";|&<>()", true, true};

struct Token {
  enum class Kind { kBlank, kOperator, kWord };
  Kind kind;
  std::string_view raw;  // the line's bytes, quotes included
};

// Splits a line into runs of blanks, operators and words; together they are
// the whole line. An unclosed quote runs to the end of the line.
std::vector<Token> Tokenize(std::string_view line, const Grammar& grammar);

// A word of a tail or DOS line without its double quotes.
std::string Unquoted(std::string_view raw);

// Whether the word after an operator names a file (or a descriptor): `<`,
// `>`, `>>`, `>|`, `<&`, `>&`, `<>`, `<<`, or a run that ends in `<` or `>`.
bool IsRedirection(std::string_view op);
// Whether an operator ends one command and starts the next.
bool StartsACommand(std::string_view op);

}  // namespace dos::tokens
