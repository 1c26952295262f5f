#include "platform/host/long_options.hpp"

#include <getopt.h>

#include <string_view>

namespace host_options {

namespace {

// The specs whose long name begins with the word's name ("--rep" in
// "--rep=x"); an exact name is the only match.
std::vector<std::size_t> Matches(std::string_view word, const std::vector<OptionSpec>& specs) {
  std::string_view name = word.substr(2, word.find('=') - 2);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    std::string_view full = specs[i].longName;
    if (full == name) return {i};
    if (full.substr(0, name.size()) == name) found.push_back(i);
  }
  return found;
}

std::string WhyRefused(std::string_view word, const std::vector<OptionSpec>& specs) {
  if (word.substr(0, 2) != "--") return "unknown option " + std::string(word.substr(0, 2));
  std::vector<std::size_t> matches = Matches(word, specs);
  std::string named(word.substr(0, word.find('=')));
  if (matches.empty()) return "unknown option " + named;
  if (matches.size() > 1) return "option " + named + " is ambiguous";
  const OptionSpec& spec = specs[matches[0]];
  if (spec.takesValue) return "option --" + std::string(spec.longName) + " needs a value";
  return "option --" + std::string(spec.longName) + " takes no value";
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& parameters, const std::vector<OptionSpec>& specs,
                  ParsedOptions& parsed, std::string& error) {
  parsed = ParsedOptions{};
  std::vector<std::string> words;
  words.reserve(parameters.size() + 1);
  words.emplace_back("program");
  words.insert(words.end(), parameters.begin(), parameters.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // "+": stop at the first word that is no option; ":": a missing value is
  // told apart from an unknown option.
  std::string shortOptions = "+:";
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    int id = static_cast<int>(256 + i);
    longOptions.push_back(option{
        specs[i].longName, specs[i].takesValue ? required_argument : no_argument, nullptr, id});
    if (specs[i].shortName != 0) {
      shortOptions += specs[i].shortName;
      if (specs[i].takesValue) shortOptions += ':';
    }
  }
  longOptions.push_back(option{nullptr, 0, nullptr, 0});

  opterr = 0;
  optind = 0;  // glibc: start over, also after an earlier parse
  int argc = static_cast<int>(words.size());
  for (;;) {
    int at = optind == 0 ? 1 : optind;
    int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (c == -1) break;
    std::size_t spec = specs.size();
    if (c >= 256) {
      spec = static_cast<std::size_t>(c - 256);
    } else if (c != '?' && c != ':') {
      for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].shortName == c) spec = i;
      }
    }
    if (spec == specs.size()) {
      std::string word = words[static_cast<std::size_t>(at)];
      if (word.substr(0, 2) != "--" && optopt != 0)
        word = std::string("-") + static_cast<char>(optopt);
      error = c == ':' && word.substr(0, 2) != "--" ? "option " + word + " needs a value"
                                                    : WhyRefused(word, specs);
      return false;
    }
    parsed.found.push_back(
        FoundOption{spec, optarg != nullptr && specs[spec].takesValue ? optarg : ""});
  }
  parsed.rest = static_cast<std::size_t>(optind - 1);
  return true;
}

}  // namespace host_options
