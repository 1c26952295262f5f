// The editing step that every text field of the toolkit shares (the entry
// screen's fields and the line editor): the keys that move the cursor, delete,
// switch the insert mode or clear the text, and a typed character put in at
// the cursor, so that an editing key means the same in each of them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/keys.hpp"

namespace widgets {

enum class EditStep {
  kNone,    // not an editing key
  kEdited,  // Left, Right, Home, End, Backspace, Del or Ctrl+Y (moved or changed, or at an end)
  kInsertToggled  // Ins
};

// Applies an editing key to `text` with its cursor `pos`, and Ins to `insert`.
EditStep EditField(BiosKey k, std::string& text, std::size_t& pos, bool& insert);

// Puts `c` in at the cursor: over the character there when not inserting,
// else inserted while the text is shorter than `width`. False when it did
// not fit, and the text is as it was.
bool TypeIntoField(char c, std::string& text, std::size_t& pos, bool insert, int width);

}  // namespace widgets
