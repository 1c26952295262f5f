// Kept apart: terminfo's header defines macros with common names (columns,
// lines) that must not reach any other code.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/terminal_console.hpp"
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace {

// A string capability as bytes to send: terminfo's padding ("$<2>") is for
// terminals that need time, which a pseudo-terminal does not.
std::string StringCapability(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string out = value;
  for (std::size_t at = out.find("$<"); at != std::string::npos; at = out.find("$<", at)) {
    std::size_t end = out.find('>', at);
    if (end == std::string::npos) break;
    out.erase(at, end - at + 1);
  }
  return out;
}

}  // namespace

std::string UnknownTerminalWarning(const char* term, const TerminalCapabilities& caps) {
  if (caps.known) return {};
  if (term == nullptr || *term == '\0') {
    return "warning: TERM is not set; drawing with xterm's sequences";
  }
  std::string name = term;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return "warning: terminal type " + name + " is unknown; drawing with xterm's sequences";
}

TerminalCapabilities ReadTerminalCapabilities() {
  TerminalCapabilities caps;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return caps;
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    // Not in the terminfo database: a member of the xterm family still has
    // the 16 colours that the renderer uses.
    caps.colours = IsXtermCompatible(term) ? 16 : 0;
    return caps;
  }
  caps.known = true;
  int colours = tigetnum(const_cast<char*>("colors"));
  caps.colours = colours > 0 ? colours : 0;
  caps.addressesCursor = !StringCapability("cup").empty();
  caps.acsc = StringCapability("acsc");
  caps.smacs = StringCapability("smacs");
  caps.rmacs = StringCapability("rmacs");
  caps.enacs = StringCapability("enacs");
  del_curterm(cur_term);
  return caps;
}
