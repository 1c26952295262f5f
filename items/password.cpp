// The password box and the check of a typed password against an item's.
#include "items/choosers.hpp"
#include "mainmenu/framed_window.hpp"
#include "screen/colours.hpp"
#include "startup/directory.hpp"
#include "startup/shell.hpp"

namespace {
constexpr std::size_t kPasswordLength = 20;
}  // namespace

// Escape and an empty entry both come back as an empty string, so a caller needs one test for "no
// password given".
std::string PasswordPrompt(Shell& shell) {
  Crt& crt = shell.crt;
  std::string adapter = AdapterName(shell);
  bool mono = adapter == "MONO HERCULES" || adapter == "EGA/VGA MONO";
  // The high hex digit is the background: 0x4E and 0x4C both sit on 4, the colour the window is
  // then cleared to, and 0x70 sits on 7 in the same way.
  std::uint8_t headerAttr = mono ? 0x70 : 0x4E;
  std::uint8_t frameAttr = mono ? 0x70 : 0x4C;
  std::uint8_t background = mono ? 7 : 4;

  ShadowedWindowScope box(shell, 20, 10, 61, 14, " Enter Password ", headerAttr, frameAttr);
  crt.textBackground(background);
  crt.textColor(15);
  crt.clearWindow();

  LineEditAttrs attrs;
  attrs.prompt = 0x0F;
  attrs.field = 0x0F;
  std::string typed;
  box.showMouse();
  bool escaped = ReadLine(crt, "", 12, 21, 39, attrs, true, typed);
  return escaped ? std::string() : typed;
}

GateResult PasswordGate(Shell& shell, std::string_view stored) {
  std::string typed = Cut(PasswordPrompt(shell), kPasswordLength);
  // Tested before the comparison, so an empty entry counts as abandoned even when the stored
  // password is empty too.
  if (typed.empty()) return GateResult::kAbandoned;
  return typed == TrimBlanks(stored) ? GateResult::kPassed : GateResult::kRefused;
}
