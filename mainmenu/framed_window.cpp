/*
 * Opens, closes and discards framed windows on the shell's stack, and ties them to C++ scopes.
 * Opening saves what lies under the rectangle, draws the frame and leaves the inside as the active
 * window; closing works on the top entry and undoes this. A scope remembers its window by id and
 * closes it only while it is on top. The saved cells come from the shell's heap arena, so opening
 * and closing must nest with other uses of that arena for the space to come back early.
 */
#include "mainmenu/framed_window.hpp"

#include "startup/shell.hpp"

void OpenFramedWindow(Shell& shell, int left, int top, int right, int bottom,
                      std::string_view title, std::uint8_t titleAttr, std::uint8_t frameAttr,
                      int style) {
  Crt& crt = shell.crt;
  FramedWindow w;
  // Taken before setWindow changes anything, so that closing returns the caller's own window.
  w.saved = crt.saveState();
  w.rect = WindowRect{left, top, right, bottom};
  w.WindowTitle = Cut(title, 63);
  w.TitleAttr = titleAttr;
  w.FrameAttr = frameAttr;

  crt.setWindow(left, top, right, bottom);
  std::size_t cells = static_cast<std::size_t>(w.rect.width() * w.rect.height());
  w.heapBefore = shell.heap.noteMark();
  w.SavedCells = shell.heap.allocateArray<Cell>(cells);
  w.heapAfter = shell.heap.noteMark();
  if (w.SavedCells == nullptr) {
    // From here on a non-empty spareCells is the sign that the arena gave nothing; closing then
    // leaves the arena alone.
    w.spareCells.resize(cells);
    w.SavedCells = w.spareCells.data();
  }
  crt.saveRectTo(w.rect, w.SavedCells);
  crt.drawFrame(w.rect, style == 2 ? kDoubleFrame : kSingleFrame, frameAttr);

  int width = right - left + 1;
  // Two columns stay free for the corners. The runner's window, columns 1 to 80 with the
  // 31-character banner, starts its title at 1 + 49 / 2 = 25.
  std::string shown = Cut(w.WindowTitle, width > 2 ? static_cast<std::size_t>(width - 2) : 0);
  int start = left + (width - static_cast<int>(shown.size())) / 2;
  crt.fastWrite(shown, top, start, titleAttr);

  // Clearing and scrolling inside the window now cannot touch the frame.
  crt.setWindow(left + 1, top + 1, right - 1, bottom - 1);
  w.id = ++shell.windows.opened;
  shell.windows.windows.push_back(std::move(w));
  // A vector that moved its storage would leave SavedCells pointing at freed memory.
  FramedWindow& pushed = shell.windows.windows.back();
  if (!pushed.spareCells.empty()) pushed.SavedCells = pushed.spareCells.data();
}

void CloseFramedWindow(Shell& shell) {
  auto& stack = shell.windows.windows;
  if (stack.empty()) return;
  FramedWindow& w = stack.back();
  shell.crt.restoreRectFrom(w.rect, w.SavedCells);
  shell.crt.restoreState(w.saved);
  // The saved cells go back to the heap when nothing was taken from it since;
  // otherwise the heap mark of the caller's pass gives them back.
  if (w.spareCells.empty() && shell.heap.usedBytes() == w.heapAfter) {
    shell.heap.releaseMark(w.heapBefore);
  }
  // Must come last: w refers to this entry, and spareCells is destroyed with it.
  stack.pop_back();
}

void DiscardFramedWindow(Shell& shell) {
  auto& stack = shell.windows.windows;
  if (!stack.empty()) stack.pop_back();
}

void PaintDesktop(Shell& shell) {
  // The desktop's colour stays the text colour afterwards, as the toolkit's does.
  shell.crt.textColor(7);
  // Fills the active window only, so the caller sets the window first to choose what is painted.
  shell.crt.clearWindowWith(0xB0);
}

FramedWindowScope::FramedWindowScope(Shell& shell, int left, int top, int right, int bottom,
                                     std::string_view title, std::uint8_t titleAttr,
                                     std::uint8_t frameAttr, int style)
    : shell_(shell) {
  OpenFramedWindow(shell, left, top, right, bottom, title, titleAttr, frameAttr, style);
  id_ = shell.windows.windows.back().id;
}

void FramedWindowScope::showMouse() {
  if (mouseShown_) return;
  mouseShown_ = true;
  if (shell_.crt.mousePresent()) shell_.crt.mouseShow();
}

void FramedWindowScope::switchOffOnClose(const MouseSwitches& which) {
  switchOff_.pickListMouse |= which.pickListMouse;
  switchOff_.pickListKeyOrButton |= which.pickListKeyOrButton;
  switchOff_.entryKeyOrButton |= which.entryKeyOrButton;
  switchOff_.lineEditKeyOrButton |= which.lineEditKeyOrButton;
}

// Clearing open_ first makes the destructor's call harmless after an explicit close.
void FramedWindowScope::close() {
  if (!open_) return;
  open_ = false;
  const auto& stack = shell_.windows.windows;
  if (!stack.empty() && stack.back().id == id_) CloseFramedWindow(shell_);
  Crt& crt = shell_.crt;
  if (mouseShown_ && crt.mousePresent()) crt.mouseHide();
  MouseSwitches& m = crt.mouse;
  if (switchOff_.pickListMouse) m.pickListMouse = false;
  if (switchOff_.pickListKeyOrButton) m.pickListKeyOrButton = false;
  if (switchOff_.entryKeyOrButton) m.entryKeyOrButton = false;
  if (switchOff_.lineEditKeyOrButton) m.lineEditKeyOrButton = false;
}

ShadowedWindowScope::Shadow::Shadow(Shell& shell, int left, int top, int right, int bottom)
    : window(shell, left, top, right, bottom, "", 0, 0, 1) {
  shell.crt.setTextAttr(0);
  shell.crt.clearWindow();
}

// The shadow is opened first, so the window saves cells that already include it. A box from 10,5
// to 30,9 has its shadow from 12,6 to 32,10, of which columns 31 and 32 and row 10 stay visible.
ShadowedWindowScope::ShadowedWindowScope(Shell& shell, int left, int top, int right, int bottom,
                                         std::string_view title, std::uint8_t titleAttr,
                                         std::uint8_t frameAttr)
    : shadow_(shell, left + 2, top + 1, right + 2, bottom + 1),
      window_(shell, left, top, right, bottom, title, titleAttr, frameAttr, 1) {}
