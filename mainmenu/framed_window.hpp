// The stack of framed windows: each saves the window state and the screen
// cells under it, and gives them back when it closes, last in, first out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/heap.hpp"
#include "platform/toolkit/crt.hpp"

struct Shell;

struct FramedWindow {
  WindowState saved;  // the window state when it was opened
  WindowRect rect;    // the framed rectangle, frame included
  std::string WindowTitle;
  std::uint8_t TitleAttr = 0;
  std::uint8_t FrameAttr = 0;
  Cell* SavedCells = nullptr;    // in the heap arena when it had room
  std::vector<Cell> spareCells;  // otherwise here, so a close never loses the screen
  // The heap's top before and after SavedCells were taken from it.
  Arena::Mark heapBefore = 0;
  Arena::Mark heapAfter = 0;
  std::uint32_t id = 0;  // tells a guard whether its window is still the one on top
};

struct FramedWindowStack {
  std::vector<FramedWindow> windows;
  std::uint32_t opened = 0;  // windows opened so far; the last one's id
  int count() const { return static_cast<int>(windows.size()); }
};

void OpenFramedWindow(Shell& shell, int left, int top, int right, int bottom,
                      std::string_view title, std::uint8_t titleAttr, std::uint8_t frameAttr,
                      int style);
void CloseFramedWindow(Shell& shell);
// Takes the top window off the stack without restoring the screen under it.
void DiscardFramedWindow(Shell& shell);
void PaintDesktop(Shell& shell);

// Opens a framed window for the length of a scope and closes it when the scope
// ends, with whatever else the window asked for: the mouse pointer hidden again,
// mouse switches turned off. A window that other code took off meanwhile (a
// screen that closes its caller's window itself) is not closed again; the rest
// is still done.
class FramedWindowScope {
 public:
  FramedWindowScope(Shell& shell, int left, int top, int right, int bottom, std::string_view title,
                    std::uint8_t titleAttr, std::uint8_t frameAttr, int style);
  ~FramedWindowScope() { close(); }
  FramedWindowScope(const FramedWindowScope&) = delete;
  FramedWindowScope& operator=(const FramedWindowScope&) = delete;

  // Shows the mouse pointer, when there is a mouse, until the window closes.
  void showMouse();
  // The switches set in `which` are turned off as the window closes.
  void switchOffOnClose(const MouseSwitches& which);
  // Closes now, where a later step must see the screen under the window; the
  // end of the scope then does nothing.
  void close();
  // Leaves the window open and undoes nothing: for a screen that closes it
  // itself, or for a quit that leaves the screen as it stands.
  void leaveOpen() { open_ = false; }

 private:
  Shell& shell_;
  std::uint32_t id_ = 0;
  bool open_ = true;
  bool mouseShown_ = false;
  MouseSwitches switchOff_;
};

// A framed window over a black shadow two columns right and one row down, as
// the message, confirmation and password boxes have. Both close together, the
// window first.
class ShadowedWindowScope {
 public:
  // Style 1 (single frame); the rectangle is the window's, without the shadow.
  ShadowedWindowScope(Shell& shell, int left, int top, int right, int bottom,
                      std::string_view title, std::uint8_t titleAttr, std::uint8_t frameAttr);
  void showMouse() { window_.showMouse(); }
  void close() {
    window_.close();
    shadow_.window.close();
  }

 private:
  struct Shadow {
    Shadow(Shell& shell, int left, int top, int right, int bottom);
    FramedWindowScope window;
  };
  Shadow shadow_;  // declared first: opened first, closed last
  FramedWindowScope window_;
};
