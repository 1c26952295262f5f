// The pick list: a framed window of entries filled column by column, a
// highlight bar moved by keys, a typed search and the mouse.
//
// Scrolling is by pages: when there are more entries than cells, the window
// shows one page of rows x columns entries at a time, again filled column by
// column, and moving the bar past a page's first or last entry turns the page.
// A wheel step moves the bar by one entry, as Up and Down do. The two
// alternate colours are for marked entries, which this list does not have.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/toolkit/widget_input.hpp"
#include "platform/toolkit/widgets.hpp"

namespace {

using widgets::Input;
using widgets::InputReader;
using widgets::IsPrintable;
using widgets::SameKey;
using widgets::UpperAscii;

enum Colour { kEntry = 0, kFrame = 1, kHeader = 2, kBar = 3 };

struct Layout {
  WindowRect frame;  // the window, its bottom moved up to fit the rows
  int innerLeft = 1, innerTop = 1, innerWidth = 0;
  int rows = 0, columns = 1, cellWidth = 0;
  int cells() const { return rows * columns; }
};

// False when the window has no room for a single cell.
bool FitLayout(const PickListSpec& spec, Layout& lay) {
  int border = spec.framed ? 1 : 0;
  lay.columns = std::max(spec.columns, 1);
  lay.innerLeft = spec.rect.left + border;
  lay.innerTop = spec.rect.top + border;
  lay.innerWidth = spec.rect.width() - 2 * border;
  lay.cellWidth = lay.innerWidth / lay.columns;
  int available = spec.rect.height() - 2 * border;
  if (lay.cellWidth < 1 || available < 1) return false;
  int needed = (spec.count + lay.columns - 1) / lay.columns;
  lay.rows = std::min(needed, available);
  lay.frame = spec.rect;
  lay.frame.bottom = spec.rect.top + lay.rows + 2 * border - 1;
  return true;
}

// The text after its leading blanks, as the searches compare it.
std::string SearchText(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(static_cast<std::uint8_t>(text[i])) !=
        UpperAscii(static_cast<std::uint8_t>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

class PickListRun {
 public:
  PickListRun(Crt& crt, const PickListSpec& spec, const Layout& lay, int choice)
      : crt_(crt), spec_(spec), lay_(lay), choice_(choice) {}

  PickExit run(int& choice);

 private:
  void drawFrame();
  void drawEntries();
  int itemAt(int row, int col) const;  // the entry under a screen cell, or 0
  int columnOf(int item) const { return (item - 1) / lay_.rows; }
  void moveBy(int delta);
  void moveColumn(int direction);
  // The first entry from `from` on (wrapping) whose search text starts with prefix.
  int find(int from, const std::string& prefix) const;
  void searchFor(std::uint8_t c);
  bool handleKey(BiosKey k, PickExit& exit);
  bool handleClick(const Input& in, PickExit& exit);

  Crt& crt_;
  const PickListSpec& spec_;
  Layout lay_;
  int choice_;
  std::string search_;
};

void PickListRun::drawFrame() {
  if (!spec_.framed) return;
  const WindowRect& f = lay_.frame;
  crt_.drawFrame(f, crt_.frameChars, spec_.colours[kFrame]);
  if (spec_.header.empty()) return;
  int width = f.width();
  std::string title = Cut(spec_.header, static_cast<std::size_t>(std::max(width - 2, 0)));
  int col = f.left + (width - static_cast<int>(title.size())) / 2;
  crt_.fastWrite(title, f.top, col, spec_.colours[kHeader]);
}

void PickListRun::drawEntries() {
  int page = (choice_ - 1) / lay_.cells();
  std::string blanks(static_cast<std::size_t>(lay_.cellWidth), ' ');
  for (int k = 0; k < lay_.cells(); ++k) {
    int item = page * lay_.cells() + k + 1;
    int row = lay_.innerTop + k % lay_.rows;
    int col = lay_.innerLeft + (k / lay_.rows) * lay_.cellWidth;
    std::string text = blanks;
    if (item <= spec_.count) {
      std::string shown = spec_.itemText ? spec_.itemText(item) : std::string();
      text = Cut(shown, blanks.size());
      text.resize(blanks.size(), ' ');
    }
    std::uint8_t attr = item == choice_ ? spec_.colours[kBar] : spec_.colours[kEntry];
    crt_.fastWrite(text, row, col, attr);
  }
  int spare = lay_.innerWidth - lay_.columns * lay_.cellWidth;
  if (spare > 0) {
    std::string gap(static_cast<std::size_t>(spare), ' ');
    for (int r = 0; r < lay_.rows; ++r) {
      crt_.fastWrite(gap, lay_.innerTop + r, lay_.innerLeft + lay_.columns * lay_.cellWidth,
                     spec_.colours[kEntry]);
    }
  }
}

int PickListRun::itemAt(int row, int col) const {
  int r = row - lay_.innerTop;
  int c = col - lay_.innerLeft;
  if (r < 0 || r >= lay_.rows || c < 0 || c >= lay_.columns * lay_.cellWidth) return 0;
  int page = (choice_ - 1) / lay_.cells();
  int item = page * lay_.cells() + (c / lay_.cellWidth) * lay_.rows + r + 1;
  return item <= spec_.count ? item : 0;
}

void PickListRun::moveBy(int delta) {
  choice_ = std::clamp(choice_ + delta, 1, spec_.count);
}

// One column right or left, at the same row; Right into a last column that
// is shorter lands on its last entry.
void PickListRun::moveColumn(int direction) {
  int target = choice_ + direction * lay_.rows;
  if (target < 1) return;
  if (target > spec_.count) {
    if (columnOf(spec_.count) > columnOf(choice_)) choice_ = spec_.count;
    return;
  }
  choice_ = target;
}

int PickListRun::find(int from, const std::string& prefix) const {
  for (int i = 0; i < spec_.count; ++i) {
    int item = (from - 1 + i) % spec_.count + 1;
    std::string text = spec_.itemText ? spec_.itemText(item) : std::string();
    if (StartsWithIgnoringCase(SearchText(text), prefix)) return item;
  }
  return 0;
}

void PickListRun::searchFor(std::uint8_t c) {
  std::string typed(1, static_cast<char>(c));
  int next = choice_ % spec_.count + 1;
  if (spec_.search == PickSearch::kSingleChar) {
    // The next entry after the highlighted one that begins with the character.
    int found = find(next, typed);
    if (found != 0) choice_ = found;
    return;
  }
  // Incremental: the text grows to its longest; a character beyond it is dropped.
  if (static_cast<int>(search_.size()) < std::max(spec_.incrementalMax, 1)) search_ += typed;
  int found = find(choice_, search_);
  if (found == 0) {
    search_ = typed;
    found = find(next, search_);
  }
  if (found != 0) choice_ = found;
}

// True when the key closes the list.
bool PickListRun::handleKey(BiosKey k, PickExit& exit) {
  if (IsPrintable(k)) {
    searchFor(k.ch);
    return false;
  }
  search_.clear();
  struct Exit {
    BiosKey key;
    PickExit exit;
  };
  static constexpr Exit kExits[] = {
      {keys::kEnter, PickExit::kSelect},   {keys::kEsc, PickExit::kQuit},
      {keys::kCtrlBreak, PickExit::kQuit}, {keys::kAltD, PickExit::kUser1},
      {keys::kAltE, PickExit::kUser2},     {keys::kAltS, PickExit::kUser3},
  };
  for (const Exit& e : kExits) {
    if (SameKey(k, e.key)) {
      exit = e.exit;
      return true;
    }
  }
  if (SameKey(k, keys::kUp)) moveBy(-1);
  if (SameKey(k, keys::kDown)) moveBy(1);
  if (SameKey(k, keys::kLeft)) moveColumn(-1);
  if (SameKey(k, keys::kRight)) moveColumn(1);
  if (SameKey(k, keys::kPgUp)) moveBy(-lay_.cells());
  if (SameKey(k, keys::kPgDn)) moveBy(lay_.cells());
  if (SameKey(k, keys::kHome)) choice_ = 1;
  if (SameKey(k, keys::kEnd)) choice_ = spec_.count;
  return false;
}

bool PickListRun::handleClick(const Input& in, PickExit& exit) {
  search_.clear();
  if (!crt_.mouse.pickListMouse) {
    // Buttons as keys: left Enter, right Esc; both together (F1) does nothing here.
    return handleKey(InputReader::ClickAsKey(in), exit);
  }
  if (in.both) return false;
  if (in.left) {
    int item = itemAt(in.row, in.col);
    if (item == 0) return false;
    choice_ = item;
    exit = PickExit::kSelect;
    return true;
  }
  exit = PickExit::kQuit;  // right or middle button
  return true;
}

PickExit PickListRun::run(int& choice) {
  std::vector<Cell> saved = crt_.saveRect(lay_.frame);
  VideoMemory& v = crt_.video();
  bool cursorWasVisible = v.cursorVisible;
  crt_.hiddenCursor();
  MouseState& m = crt_.console().mouse();
  int mouseLevel = m.showLevel;
  bool mouseOn = crt_.mouse.pickListMouse || crt_.mouse.pickListKeyOrButton;
  if (crt_.mouse.pickListMouse && m.present) crt_.mouseShow();

  drawFrame();
  InputReader reader(crt_, mouseOn);
  PickExit exit = PickExit::kQuit;
  for (;;) {
    drawEntries();
    Input in = reader.next();
    bool done = false;
    if (in.kind == Input::Kind::kKey) {
      done = handleKey(in.key, exit);
    } else if (in.kind == Input::Kind::kClick) {
      done = handleClick(in, exit);
    } else if (in.kind == Input::Kind::kWheel && crt_.mouse.pickListMouse) {
      search_.clear();
      moveBy(in.wheel);
    }
    if (done) break;
  }

  crt_.restoreRect(lay_.frame, saved);
  m.showLevel = mouseLevel;
  if (cursorWasVisible) crt_.normalCursor();
  choice = choice_;
  return exit;
}

}  // namespace

PickExit PickList(Crt& crt, const PickListSpec& spec, int& choice) {
  if (spec.count <= 0) return PickExit::kQuit;
  Layout lay;
  if (!FitLayout(spec, lay)) return PickExit::kQuit;
  PickListRun list(crt, spec, lay, std::clamp(choice, 1, spec.count));
  return list.run(choice);
}
