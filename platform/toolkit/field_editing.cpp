/*
 * Works on a string and cursor owned by the caller, keeping the cursor between 0 and the text's
 * length; the line editor offers each key to EditField first and types it only on kNone.
 */
#include "platform/toolkit/field_editing.hpp"

#include "platform/toolkit/widget_input.hpp"

namespace widgets {

EditStep EditField(BiosKey k, std::string& text, std::size_t& pos, bool& insert) {
  if (SameKey(k, keys::kIns)) {
    insert = !insert;
    return EditStep::kInsertToggled;
  }
  if (SameKey(k, keys::kLeft)) {
    if (pos > 0) --pos;
  } else if (SameKey(k, keys::kRight)) {
    if (pos < text.size()) ++pos;
  } else if (SameKey(k, keys::kHome)) {
    pos = 0;
  } else if (SameKey(k, keys::kEnd)) {
    pos = text.size();
  } else if (SameKey(k, keys::kBackspace)) {
    if (pos > 0) text.erase(--pos, 1);
  } else if (SameKey(k, keys::kDel)) {
    if (pos < text.size()) text.erase(pos, 1);
  } else if (SameKey(k, keys::Ctrl('y'))) {
    text.clear();
    pos = 0;
  } else {
    return EditStep::kNone;
  }
  return EditStep::kEdited;
}

bool TypeIntoField(char c, std::string& text, std::size_t& pos, bool insert, int width) {
  // Overwriting leaves the length alone, so it works in a full field too; at the end of the text
  // it becomes an append, bounded by width.
  if (!insert && pos < text.size()) {
    text[pos++] = c;
  } else if (static_cast<int>(text.size()) < width) {
    text.insert(pos++, 1, c);
  } else {
    return false;
  }
  return true;
}

}  // namespace widgets
