#include "platform/exec/command_tokens.hpp"

#include "platform/dos/dos_rules.hpp"
#include "platform/exec/exec_internal.hpp"

namespace dos::tokens {

using exec_internal::IsBlank;

std::vector<Token> Tokenize(std::string_view line, const Grammar& grammar) {
  auto isOperator = [&grammar](char c) {
    return grammar.operators.find(c) != std::string_view::npos;
  };
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t start = at;
    Token::Kind kind;
    if (IsBlank(line[at])) {
      kind = Token::Kind::kBlank;
      while (at < line.size() && IsBlank(line[at])) ++at;
    } else if (isOperator(line[at])) {
      kind = Token::Kind::kOperator;
      if (grammar.operatorRuns) {
        while (at < line.size() && isOperator(line[at])) ++at;
      } else {
        at += line.compare(at, 2, ">>") == 0 ? 2 : 1;
      }
    } else {
      kind = Token::Kind::kWord;
      char quote = 0;
      for (; at < line.size(); ++at) {
        char c = line[at];
        if (quote != 0) {
          if (c == quote) {
            quote = 0;
          } else if (quote == '"' && grammar.escapeInDoubleQuotes && c == '\\' &&
                     at + 1 < line.size()) {
            ++at;
          }
        } else if (grammar.quotes.find(c) != std::string_view::npos) {
          quote = c;
        } else if (IsBlank(c) || isOperator(c)) {
          break;
        }
      }
    }
    tokens.push_back({kind, line.substr(start, at - start)});
  }
  return tokens;
}

std::string Unquoted(std::string_view raw) {
  std::string word;
  for (char c : raw) {
    if (c != '"') word += c;
  }
  return word;
}

namespace {

// The host shell's redirection operators that the tokenizer makes of a run
// of operator bytes; "&" in them names a descriptor, not a background job.
bool IsRedirectionOperator(std::string_view op) {
  for (std::string_view known : {"<", ">", ">>", ">|", "<&", ">&", "<>", "<<"}) {
    if (op == known) return true;
  }
  return false;
}

}  // namespace

bool IsRedirection(std::string_view op) {
  return IsRedirectionOperator(op) || (!op.empty() && (op.back() == '<' || op.back() == '>'));
}

bool StartsACommand(std::string_view op) {
  return !IsRedirectionOperator(op) && op.find_first_of(";|&()") != std::string_view::npos;
}

}  // namespace dos::tokens
