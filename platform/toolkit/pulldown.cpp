// The pull-down menu: a framed bar of main picks and, under the highlighted
// one, a framed drop-down of its sub-picks.
//
// Geometry, from the bar's left column L and top row T and the gap G between
// main picks: the bar is the box from column L to L + G + 1 + the sum of
// (heading length + G), rows T to T + 2. The first heading stands on row
// T + 1 at column L + 1 + G, every next one heading length + G further on.
// A drop-down's top edge lies on the bar's bottom row; its left edge is 3
// columns left of its heading and its right edge (longest sub-pick + 3)
// columns further, moved left as a whole when that passes the last column.
// The sub-picks stand one per row below the bar, each as a blank, the text
// and a blank, or 0x10, the text and 0x11 when highlighted.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/toolkit/widget_input.hpp"
#include "platform/toolkit/widgets.hpp"

namespace {

using widgets::Input;
using widgets::InputReader;
using widgets::IsPrintable;
using widgets::SameKey;

constexpr std::size_t kMaxLines = 60;
constexpr std::size_t kMaxLineLength = 30;
constexpr std::size_t kMaxMainPicks = 8;
constexpr std::size_t kMaxSubPicks = 10;

struct MainPick {
  std::string heading;
  int col = 0;
  std::vector<std::string> subs;
  std::size_t longest = 0;
};

struct Menu {
  std::vector<MainPick> picks;
  WindowRect bar;
  int count() const { return static_cast<int>(picks.size()); }
};

// The first character from A to Z, or npos.
std::size_t HotIndex(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') return i;
  }
  return std::string::npos;
}

std::uint8_t HotLetter(const std::string& text) {
  std::size_t i = HotIndex(text);
  return i == std::string::npos ? 0 : static_cast<std::uint8_t>(text[i]);
}

WindowRect DropDownRect(const Menu& menu, const MainPick& pick, int screenCols) {
  WindowRect r;
  r.left = std::max(pick.col - 3, 1);
  r.right = r.left + static_cast<int>(pick.longest) + 3;
  if (r.right > screenCols) {
    r.left -= r.right - screenCols;
    r.right = screenCols;
  }
  r.top = menu.bar.bottom;
  r.bottom = r.top + static_cast<int>(pick.subs.size()) + 1;
  return r;
}

// False when the definition breaks the menu's limits or does not fit the screen.
bool ParseDefinition(const std::vector<std::string>& definition, const PullDownSettings& s,
                     int screenCols, Menu& menu) {
  bool ended = false;
  for (std::size_t i = 0; i < definition.size() && i < kMaxLines; ++i) {
    const std::string& line = definition[i];
    if (line.size() > kMaxLineLength) return false;
    if (line == "\\\\") {
      ended = true;
      break;
    }
    if (!line.empty() && line[0] == '\\') {
      if (menu.picks.size() == kMaxMainPicks) return false;
      menu.picks.push_back(MainPick{line.substr(1), 0, {}, 0});
      continue;
    }
    if (menu.picks.empty() || menu.picks.back().subs.size() == kMaxSubPicks) return false;
    MainPick& pick = menu.picks.back();
    pick.subs.push_back(line);
    pick.longest = std::max(pick.longest, line.size());
  }
  if (!ended || menu.picks.empty()) return false;

  int gap = std::max(s.gap, 0);
  menu.bar = WindowRect{s.left, s.top, s.left + gap + 1, s.top + 2};
  int col = s.left + 1 + gap;
  for (MainPick& pick : menu.picks) {
    if (pick.subs.empty()) return false;
    pick.col = col;
    int length = static_cast<int>(pick.heading.size());
    col += length + gap;
    menu.bar.right += length + gap;
  }
  if (menu.bar.left < 1 || menu.bar.top < 1 || menu.bar.right > screenCols) return false;
  for (const MainPick& pick : menu.picks) {
    WindowRect r = DropDownRect(menu, pick, screenCols);
    if (r.left < 1 || r.bottom > kScreenRows) return false;
  }
  return true;
}

class PullDownRun {
 public:
  PullDownRun(Crt& crt, const Menu& menu, const PullDownSettings& s, int main, int sub)
      : crt_(crt), menu_(menu), s_(s), main_(main), sub_(sub) {}
  void run(int& mainPick, int& subPick);

 private:
  const MainPick& pick() const { return menu_.picks[static_cast<std::size_t>(main_ - 1)]; }
  int subCount() const { return static_cast<int>(pick().subs.size()); }
  bool open() const { return sub_ > 0; }
  void draw();
  void drawBar();
  void drawDropDown();
  void drawJunctions(const WindowRect& r);
  // Each returns true when the menu closes.
  bool handleKey(BiosKey k);
  bool handleLetter(std::uint8_t letter);
  void handleMove(const Input& in);

  Crt& crt_;
  const Menu& menu_;
  const PullDownSettings& s_;
  int main_;
  int sub_;  // 0 while no drop-down is open
};

void PullDownRun::drawBar() {
  const WindowRect& bar = menu_.bar;
  crt_.drawFrame(bar, s_.frame, s_.frameAttr);
  crt_.fillRect(WindowRect{bar.left + 1, bar.top + 1, bar.right - 1, bar.top + 1},
                Cell{' ', s_.textAttr});
  for (int i = 0; i < menu_.count(); ++i) {
    const MainPick& p = menu_.picks[static_cast<std::size_t>(i)];
    int row = bar.top + 1;
    if (i + 1 == main_) {
      crt_.fastWrite(p.heading, row, p.col, s_.barHighlightAttr);
      continue;
    }
    crt_.fastWrite(p.heading, row, p.col, s_.textAttr);
    std::size_t hot = HotIndex(p.heading);
    if (hot != std::string::npos) {
      crt_.fastWrite(p.heading.substr(hot, 1), row, p.col + static_cast<int>(hot), s_.hotAttr);
    }
  }
}

// Where the drop-down's top edge crosses the bar's bottom edge, the corners
// become the joining pieces of the single or double line set.
void PullDownRun::drawJunctions(const WindowRect& r) {
  struct Pieces {
    std::uint8_t teeDown, teeUp, teeRight, teeLeft;
  };
  Pieces pieces{};
  if (s_.frame == kSingleFrame) pieces = Pieces{0xC2, 0xC1, 0xC3, 0xB4};
  if (s_.frame == kDoubleFrame) pieces = Pieces{0xCB, 0xCA, 0xCC, 0xB9};
  if (pieces.teeDown == 0) return;
  const WindowRect& bar = menu_.bar;
  int row = r.top;
  auto put = [&](int col, std::uint8_t ch) {
    crt_.fastWrite(std::string(1, static_cast<char>(ch)), row, col, s_.frameAttr);
  };
  for (int col : {r.left, r.right}) {
    if (col == bar.left) {
      put(col, pieces.teeRight);
    } else if (col == bar.right) {
      put(col, pieces.teeLeft);
    } else if (col > bar.left && col < bar.right) {
      put(col, pieces.teeDown);
    }
  }
  for (int col : {bar.left, bar.right}) {
    if (col > r.left && col < r.right) put(col, pieces.teeUp);
  }
}

void PullDownRun::drawDropDown() {
  WindowRect r = DropDownRect(menu_, pick(), crt_.video().columns());
  crt_.drawFrame(r, s_.frame, s_.frameAttr);
  drawJunctions(r);
  for (int j = 0; j < subCount(); ++j) {
    std::string text = pick().subs[static_cast<std::size_t>(j)];
    text.resize(pick().longest, ' ');
    int row = r.top + 1 + j;
    if (j + 1 == sub_) {
      crt_.fastWrite("\x10" + text + "\x11", row, r.left + 1, s_.subHighlightAttr);
      continue;
    }
    crt_.fastWrite(" " + text + " ", row, r.left + 1, s_.textAttr);
    std::size_t hot = HotIndex(text);
    if (hot != std::string::npos) {
      crt_.fastWrite(text.substr(hot, 1), row, r.left + 2 + static_cast<int>(hot), s_.hotAttr);
    }
  }
}

bool PullDownRun::handleLetter(std::uint8_t letter) {
  if (open()) {
    for (int j = 0; j < subCount(); ++j) {
      if (HotLetter(pick().subs[static_cast<std::size_t>(j)]) == letter) {
        sub_ = j + 1;
        return true;
      }
    }
    return false;
  }
  for (int i = 0; i < menu_.count(); ++i) {
    if (HotLetter(menu_.picks[static_cast<std::size_t>(i)].heading) == letter) {
      main_ = i + 1;
      sub_ = 1;
      return false;
    }
  }
  return false;
}

bool PullDownRun::handleKey(BiosKey k) {
  int mains = menu_.count();
  if (SameKey(k, keys::kEnter)) {
    if (open()) return true;
    sub_ = 1;
  } else if (SameKey(k, keys::kEsc)) {
    if (open()) {
      sub_ = 0;
    } else if (s_.escOnBar) {
      main_ = 0;
      return true;
    }
  } else if (SameKey(k, keys::kUp)) {
    if (open()) sub_ = sub_ > 1 ? sub_ - 1 : subCount();
  } else if (SameKey(k, keys::kDown)) {
    sub_ = open() ? sub_ % subCount() + 1 : 1;
  } else if (SameKey(k, keys::kLeft) || SameKey(k, keys::kRight)) {
    int step = SameKey(k, keys::kLeft) ? mains - 1 : 1;
    main_ = (main_ - 1 + step) % mains + 1;
    if (open()) sub_ = 1;
  } else if (SameKey(k, keys::kHome)) {
    if (open())
      sub_ = 1;
    else
      main_ = 1;
  } else if (SameKey(k, keys::kEnd)) {
    if (open())
      sub_ = subCount();
    else
      main_ = mains;
  } else if (IsPrintable(k)) {
    return handleLetter(widgets::UpperAscii(k.ch));
  }
  return false;  // F1 and every other key do nothing
}

// Mouse movement acts as the arrow keys, one per cell, without wrapping.
void PullDownRun::handleMove(const Input& in) {
  for (int n = 0; n < std::abs(in.dRow); ++n) {
    if (in.dRow < 0 && open() && sub_ > 1) --sub_;
    if (in.dRow > 0 && (!open() || sub_ < subCount())) ++sub_;
  }
  for (int n = 0; n < std::abs(in.dCol); ++n) {
    int next = main_ + (in.dCol < 0 ? -1 : 1);
    if (next < 1 || next > menu_.count()) break;
    main_ = next;
    if (open()) sub_ = 1;
  }
}

void PullDownRun::draw() {
  drawBar();
  if (open()) drawDropDown();
}

void PullDownRun::run(int& mainPick, int& subPick) {
  WindowRect screen{1, 1, crt_.video().columns(), kScreenRows};
  std::vector<Cell> saved = crt_.saveRect(screen);
  // With the mouse on, its pointer shows while the menu waits, as in the lists.
  MouseState& m = crt_.console().mouse();
  int mouseLevel = m.showLevel;
  if (s_.mouse && m.present) crt_.mouseShow();
  InputReader reader(crt_, s_.mouse);
  for (;;) {
    crt_.restoreRect(screen, saved);
    draw();
    Input in = reader.next();
    bool done = false;
    if (in.kind == Input::Kind::kKey) {
      done = handleKey(in.key);
    } else if (in.kind == Input::Kind::kMove) {
      handleMove(in);
    } else if (in.kind == Input::Kind::kClick && !in.both) {
      done = handleKey(in.left ? keys::kEnter : keys::kEsc);
    }
    if (done) break;
  }
  if (s_.restoreScreen) crt_.restoreRect(screen, saved);
  m.showLevel = mouseLevel;
  mainPick = main_;
  subPick = main_ == 0 ? 0 : sub_;
}

}  // namespace

bool PullDownMenu(Crt& crt, const std::vector<std::string>& definition,
                  const PullDownSettings& settings, int& mainPick, int& subPick) {
  Menu menu;
  if (!ParseDefinition(definition, settings, crt.video().columns(), menu)) return false;
  int main = std::clamp(mainPick, 1, menu.count());
  int subs = static_cast<int>(menu.picks[static_cast<std::size_t>(main - 1)].subs.size());
  int sub = std::clamp(subPick, 0, subs);
  PullDownRun run(crt, menu, settings, main, sub);
  run.run(mainPick, subPick);
  return true;
}
