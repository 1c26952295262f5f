#include <string>

#include "swap/swap_internal.hpp"

namespace {

std::string Cut(std::string_view text, std::size_t maximum) {
  return std::string(text.substr(0, maximum));
}

}  // namespace

ChildCommand BuildChildCommand(std::string_view commandLine, bool useCommandProcessor,
                               std::string_view comspec) {
  std::string path;
  std::string tail;
  if (useCommandProcessor) {
    path = Cut(comspec, kMaxBuiltText);
    tail = Cut("/C " + std::string(commandLine), kMaxBuiltText);
  } else {
    std::size_t blank = commandLine.find(' ');
    path = Cut(commandLine.substr(0, blank), kMaxBuiltText);
    if (blank != std::string_view::npos) tail = Cut(commandLine.substr(blank), kMaxBuiltText);
  }
  // The load call takes a path of 63 characters and a tail whose count byte
  // says at most 126.
  return ChildCommand{Cut(path, kMaxProgramPath), Cut(tail, kMaxCommandTail)};
}
