// The key and mouse reader that the toolkit's interactive pieces share: one
// event at a time, a key or what the mouse did, in the order they came.
#pragma once

#include <cstdint>

#include "platform/ascii.hpp"
#include "platform/keys.hpp"
#include "platform/toolkit/crt.hpp"

namespace widgets {

// Extended keys (character 0 or 0xE0) are told apart by their scan code,
// ordinary keys by their character alone, as the key tables compare them.
inline bool SameKey(BiosKey a, BiosKey b) {
  bool ea = a.ch == 0 || (a.ch == 0xE0 && a.scan != 0);
  bool eb = b.ch == 0 || (b.ch == 0xE0 && b.scan != 0);
  if (ea != eb) return false;
  return ea ? a.scan == b.scan : a.ch == b.ch;
}

// A character that goes into a text: not a control character, not an extended key.
inline bool IsPrintable(BiosKey k) {
  return k.ch >= 32 && !(k.ch == 0xE0 && k.scan != 0);
}

using ::UpperAscii;

struct Input {
  enum class Kind { kKey, kClick, kMove, kWheel };
  Kind kind = Kind::kKey;
  BiosKey key{};
  // A click: the buttons pressed since the last event; `both` when left and
  // right came together or one was pressed while the other was held.
  bool left = false, right = false, middle = false, both = false;
  int row = 0, col = 0;  // the mouse position with the click or after the move
  int dRow = 0, dCol = 0;
  int wheel = 0;  // negative up
};

// Reads keys, and with `mouse` on also clicks, moves and wheel steps. With the
// mouse off, button presses are thrown away so that they cannot act later on
// another screen.
class InputReader {
 public:
  InputReader(Crt& crt, bool mouse) : crt_(crt), mouse_(mouse && crt.mousePresent()) {
    const MouseState& m = crt.console().mouse();
    lastRow_ = m.row;
    lastCol_ = m.col;
  }

  Input next() {
    Console& con = crt_.console();
    MouseState& m = con.mouse();
    for (;;) {
      // What the mouse did before the poll comes first: polling may take in
      // the next events, and they must not merge with these.
      if (mouse_) {
        if (m.row != lastRow_ || m.col != lastCol_) return takeMove(m);
        if (m.presses[0] + m.presses[1] + m.presses[2] > 0) return takeClick(m);
        if (m.wheel != 0) {
          Input in;
          in.kind = Input::Kind::kWheel;
          in.wheel = m.wheel;
          m.wheel = 0;
          return in;
        }
      }
      bool key = con.keyWaiting();
      if (!mouse_) {
        m.presses = {};
        m.wheel = 0;
      } else if (m.row != lastRow_ || m.col != lastCol_ || m.wheel != 0 ||
                 m.presses[0] + m.presses[1] + m.presses[2] > 0) {
        continue;  // mouse events that came before the key
      }
      if (key) {
        Input in;
        in.key = con.readKey();
        return in;
      }
      con.waitEvent(-1);
    }
  }

  // Buttons as keys: left Enter, right and middle Esc, left and right together F1.
  static BiosKey ClickAsKey(const Input& in) {
    if (in.both) return keys::kF1;
    if (in.left) return keys::kEnter;
    return keys::kEsc;
  }

  // The next key; clicks (only seen with the mouse on) read as keys.
  BiosKey nextKey() {
    for (;;) {
      Input in = next();
      if (in.kind == Input::Kind::kKey) return in.key;
      if (in.kind == Input::Kind::kClick) return ClickAsKey(in);
    }
  }

 private:
  Input takeMove(const MouseState& m) {
    Input in;
    in.kind = Input::Kind::kMove;
    in.dRow = m.row - lastRow_;
    in.dCol = m.col - lastCol_;
    in.row = lastRow_ = m.row;
    in.col = lastCol_ = m.col;
    return in;
  }

  Input takeClick(MouseState& m) {
    Input in;
    in.kind = Input::Kind::kClick;
    in.left = m.presses[0] > 0;
    in.right = m.presses[1] > 0;
    in.middle = m.presses[2] > 0;
    in.both =
        (in.left && in.right) || (in.left && (m.buttons & 2)) || (in.right && (m.buttons & 1));
    in.row = lastRow_ = m.row;
    in.col = lastCol_ = m.col;
    m.presses = {};
    return in;
  }

  Crt& crt_;
  bool mouse_;
  int lastRow_ = 1, lastCol_ = 1;
};

}  // namespace widgets
