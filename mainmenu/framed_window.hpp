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
};

struct FramedWindowStack {
  std::vector<FramedWindow> windows;
  int count() const { return static_cast<int>(windows.size()); }
};

void OpenFramedWindow(Shell& shell, int left, int top, int right, int bottom,
                      std::string_view title, std::uint8_t titleAttr, std::uint8_t frameAttr,
                      int style);
void CloseFramedWindow(Shell& shell);
// Takes the top window off the stack without restoring the screen under it.
void DiscardFramedWindow(Shell& shell);
void PaintDesktop(Shell& shell);
