// A program's options as GNU programs read them (getopt_long): "--name=value"
// and "--name value", any unambiguous abbreviation of a long name, short
// options, and "--" to end them. Reading stops at the first word that is no
// option, so that the words after a program's name stay that program's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host_options {

struct OptionSpec {
  const char* longName;  // without the dashes
  char shortName;        // 0: none
  bool takesValue;
};

struct FoundOption {
  std::size_t spec;  // index into the specs
  std::string value;
};

struct ParsedOptions {
  std::vector<FoundOption> found;  // in command-line order
  std::size_t rest = 0;            // index of the first parameter that is no option
};

// False with a one-line message ("unknown option --x", "option --x needs a
// value", "option --x takes no value", "option --x is ambiguous").
bool ParseOptions(const std::vector<std::string>& parameters, const std::vector<OptionSpec>& specs,
                  ParsedOptions& parsed, std::string& error);

}  // namespace host_options
