// The pick list of linked items that the runner, the editor and the deletion share.
#include "links/link_file.hpp"
#include "links/links.hpp"
#include "platform/toolkit/widgets.hpp"
#include "startup/shell.hpp"

namespace {

// An Enter symbol, up and down arrows, right and left arrows, then the keys.
// The last blank falls past column 80 and is not shown.
constexpr char kHintLine[] =
    "\x11\xC4\xD9\x18\x19\xC4\x10\x11\xC4"
    " = Select/Move; ESC = Menu; Alt E = Edit; Alt D = Delete; Alt S = Setup ";

constexpr WindowRect kLinkListFrame{8, 3, 74, 23};
constexpr int kLinkListColumns = 4;
constexpr int kLinkSearchMax = 16;

}  // namespace

int LinkChooser(Shell& shell, std::string_view title, const LinkNameList& names) {
  Crt& crt = shell.crt;
  crt.fastWrite(kHintLine, 25, 1, 112);
  shell.LinkExitCommand.clear();
  if (names.empty()) return 0;

  PickListSpec spec;
  spec.itemText = [&names](int i) { return names.entries[i - 1].str(); };
  spec.count = names.count;
  spec.rect = kLinkListFrame;
  spec.framed = true;
  // The header and the bar are the highlight attribute on every adapter.
  spec.colours = shell.colours.LinkListColours;
  spec.colours[2] = shell.colours.HighlightAttr;
  spec.colours[3] = shell.colours.HighlightAttr;
  spec.header = std::string(title);
  spec.columns = kLinkListColumns;
  spec.search = PickSearch::kIncremental;
  spec.incrementalMax = kLinkSearchMax;

  int choice = 1;
  PickExit exit = PickList(crt, spec, choice);
  if (choice < 1 || choice > names.count) return 0;
  switch (exit) {
    case PickExit::kSelect:
      return choice;
    case PickExit::kUser1:
      shell.LinkExitCommand = "DEL";
      return choice;
    case PickExit::kUser2:
      shell.LinkExitCommand = "EDIT";
      return choice;
    case PickExit::kUser3:
      shell.LinkExitCommand = "SETUP";
      return choice;
    case PickExit::kQuit:
      break;
  }
  return 0;
}
