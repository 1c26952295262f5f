// The toolkit alone on a scripted console, for the tests of its widgets: the
// Crt they draw with, and the screen as it stood when a widget waited for a
// key.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/scripted_console.hpp"
#include "platform/toolkit/crt.hpp"

class ToolkitFixture : public ::testing::Test {
 protected:
  // Keeps the screen in `seen` when the widget reads the next key pushed.
  void snapshot() {
    console.pushAction([this] { seen = console.video(); });
  }
  // The characters that `seen` holds on a row from a column on.
  std::string seenText(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) out.push_back(static_cast<char>(seen.at(row, c).ch));
    return out;
  }

  ScriptedConsole console;
  Crt crt{console};
  VideoMemory seen;
};
