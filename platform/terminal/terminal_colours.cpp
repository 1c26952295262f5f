// Kept apart: terminfo's header defines macros with common names (columns,
// lines) that must not reach any other code.
#include <unistd.h>

#include <cstdlib>

#include "platform/terminal/terminal_console.hpp"
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

int TerminalColourCount() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return 0;
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    // Not in the terminfo database: a member of the xterm family still has
    // the 16 colours that the renderer uses.
    return IsXtermCompatible(term) ? 16 : 0;
  }
  char name[] = "colors";
  int colours = tigetnum(name);
  del_curterm(cur_term);
  return colours > 0 ? colours : 0;
}
