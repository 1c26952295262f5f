#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.hpp"

namespace {

// What one decoded event stands for, comparable and printable.
struct Decoded {
  bool mouse = false;
  BiosKey key{};
  MouseEvent m{};
  bool operator==(const Decoded& o) const {
    return mouse == o.mouse && (mouse ? m == o.m : key == o.key);
  }
};

void PrintTo(const Decoded& d, std::ostream* os) {
  if (d.mouse) {
    *os << "mouse(action " << static_cast<int>(d.m.action) << ", button " << d.m.button << ", row "
        << d.m.row << ", col " << d.m.col << ")";
  } else {
    *os << "key(" << std::hex << static_cast<int>(d.key.scan) << "," << static_cast<int>(d.key.ch)
        << ")";
  }
}

Decoded K(BiosKey key) {
  return Decoded{false, key, {}};
}
Decoded M(MouseAction a, int button, int row, int col) {
  return Decoded{true, {}, MouseEvent{a, button, row, col}};
}

// Decodes everything: first as the bytes arrive, then after the escape delay.
std::vector<Decoded> DecodeAll(const std::string& bytes) {
  KeyDecoder d;
  EXPECT_EQ(d.feed(bytes), bytes.size());
  std::vector<Decoded> out;
  for (bool timedOut : {false, true}) {
    InputEvent e;
    for (int guard = 0; guard < 1000; ++guard) {
      DecodeResult r = d.next(e, timedOut);
      if (r == DecodeResult::kNeedMore) break;
      if (r == DecodeResult::kAccepted) {
        out.push_back(e.kind == InputEvent::Kind::kMouse ? Decoded{true, {}, e.mouse}
                                                         : Decoded{false, e.key, {}});
      }
    }
  }
  EXPECT_EQ(d.pending(), 0u) << "bytes left undecoded";
  return out;
}

struct Case {
  const char* bytes;
  std::vector<Decoded> expected;
};

void RunTable(const std::vector<Case>& table) {
  for (const Case& c : table) {
    EXPECT_EQ(DecodeAll(c.bytes), c.expected) << "bytes: " << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, SingleBytes) {
  RunTable({
      {"a", {K({0x1E, 'a'})}},
      {"S", {K({0x1F, 'S'})}},
      {"5", {K({0x00, '5'})}},
      {" ", {K(keys::kSpace)}},
      {"\r", {K(keys::kEnter)}},
      {"\n", {K(keys::kCtrlEnter)}},
      {"\x7F", {K(keys::kBackspace)}},
      {"\b", {K(keys::kBackspace)}},
      {"\t", {K(keys::kTab)}},
      {"\x03", {K(keys::kCtrlBreak)}},
      {"\x0B", {K({0x25, 0x0B})}},  // Ctrl+K
      {"\x04", {K({0x20, 0x04})}},  // Ctrl+D
      {"\x11", {K({0x10, 0x11})}},  // Ctrl+Q
  });
}

TEST(KeyDecoder, AltLetters) {
  RunTable({
      {"\x1Bs", {K(keys::kAltS)}},
      {"\x1BS", {K(keys::kAltS)}},
      {"\x1B"
       "d",
       {K(keys::kAltD)}},
      {"\x1B"
       "e",
       {K(keys::kAltE)}},
      {"\x1B"
       "1",
       {K({0x78, 0})}},
      {"\x1B[115;3u", {K(keys::kAltS)}},     // CSI-u
      {"\x1B[27;3;101~", {K(keys::kAltE)}},  // modifyOtherKeys
      {"\x1B[100;4u", {K(keys::kAltD)}},     // Alt+Shift
      {"\x1BOx", {K(keys::Char('8'))}},      // keypad 8, not Alt+O
  });
}

TEST(KeyDecoder, EnterAndCtrlEnterForms) {
  RunTable({
      {"\x1B[27;5;13~", {K(keys::kCtrlEnter)}},
      {"\x1B[13;5u", {K(keys::kCtrlEnter)}},
      {"\x1B[13u", {K(keys::kEnter)}},
      {"\x1BOM", {K(keys::kEnter)}},
      {"\x1B[57414;5u", {K(keys::kCtrlEnter)}},  // kitty: keypad Enter
      {"\x1B[27u", {K(keys::kEsc)}},             // kitty reports Esc this way
      {"\x1B[99;5u", {K(keys::kCtrlBreak)}},     // kitty: Ctrl+C
      {"\x1B[107;5u", {K({0x25, 0x0B})}},        // kitty: Ctrl+K
      {"\x1B[97:65;2u", {K({0x1E, 'A'})}},       // sub-parameters ignored
      {"\x1B[9;2u", {K(keys::kShiftTab)}},
  });
}

TEST(KeyDecoder, FunctionKeysInEveryForm) {
  RunTable({
      {"\x1BOP", {K(keys::kF1)}},   {"\x1BOQ", {K(keys::kF2)}},     {"\x1BOR", {K(keys::kF3)}},
      {"\x1BOS", {K(keys::kF4)}},   {"\x1B[11~", {K(keys::kF1)}},   {"\x1B[12~", {K(keys::kF2)}},
      {"\x1B[13~", {K(keys::kF3)}}, {"\x1B[14~", {K(keys::kF4)}},   {"\x1B[15~", {K(keys::kF5)}},
      {"\x1B[17~", {K(keys::kF6)}}, {"\x1B[18~", {K(keys::kF7)}},   {"\x1B[19~", {K(keys::kF8)}},
      {"\x1B[20~", {K(keys::kF9)}}, {"\x1B[21~", {K(keys::kF10)}},  {"\x1B[[A", {K(keys::kF1)}},
      {"\x1B[[B", {K(keys::kF2)}},  {"\x1B[[C", {K(keys::kF3)}},    {"\x1B[[D", {K(keys::kF4)}},
      {"\x1B[[E", {K(keys::kF5)}},  {"\x1B[1;5P", {K(keys::kF1)}},  {"\x1B[1;2R", {K(keys::kF3)}},
      {"\x1BO5S", {K(keys::kF4)}},  {"\x1B[2;5~", {K(keys::kIns)}},
  });
}

TEST(KeyDecoder, CursorKeysWithAndWithoutModifiers) {
  RunTable({
      {"\x1B[A", {K(keys::kUp)}},      {"\x1BOA", {K(keys::kUp)}},
      {"\x1B[1;5A", {K(keys::kUp)}},   {"\x1B[B", {K(keys::kDown)}},
      {"\x1B[C", {K(keys::kRight)}},   {"\x1BOD", {K(keys::kLeft)}},
      {"\x1B[H", {K(keys::kHome)}},    {"\x1BOH", {K(keys::kHome)}},
      {"\x1B[1~", {K(keys::kHome)}},   {"\x1B[7~", {K(keys::kHome)}},
      {"\x1B[F", {K(keys::kEnd)}},     {"\x1B[4~", {K(keys::kEnd)}},
      {"\x1B[8~", {K(keys::kEnd)}},    {"\x1B[5~", {K(keys::kPgUp)}},
      {"\x1B[6;5~", {K(keys::kPgDn)}}, {"\x1B[2~", {K(keys::kIns)}},
      {"\x1B[3~", {K(keys::kDel)}},    {"\x1B[3;2~", {K(keys::kDel)}},
      {"\x1B[3$", {K(keys::kDel)}},    {"\x1B[Z", {K(keys::kShiftTab)}},
      {"\x1B[57419u", {K(keys::kUp)}},  // kitty keypad Up
  });
}

TEST(KeyDecoder, EscapeAlone) {
  RunTable({
      {"\x1B", {K(keys::kEsc)}},
      {"\x1B\x1B", {K(keys::kEsc), K(keys::kEsc)}},
      {"\x1B\x1B[A", {K(keys::kEsc), K(keys::kUp)}},
      {"\x1B\r", {K(keys::kEsc), K(keys::kEnter)}},
      {"\x1B[", {K(keys::kEsc), K({0, '['})}},  // typed by hand, nothing followed
      {"\x1BO", {K(keys::Alt('o'))}},
  });
}

TEST(KeyDecoder, Utf8MapsToCodePage437) {
  RunTable({
      {"\xC3\xA9", {K({0, 0x82})}},           // e acute
      {"\xE2\x96\x91", {K({0, 0xB0})}},       // light shade
      {"\xE2\x98\xBA", {K({0, 0x01})}},       // smiling face
      {"\xC2\xA0", {K({0, 0xFF})}},           // no-break space
      {"\xE2\x82\xAC", {K(keys::kUnicode)}},  // the euro sign has no place in 437
      {"\xFF", {}},
      {"\xC3(", {K({0, '('})}},
      {"\xC0\xAF", {}},      // overlong
      {"\xED\xA0\x80", {}},  // surrogate
      {"\xE2\x96", {}},      // cut off, then nothing came
  });
}

TEST(KeyDecoder, MouseReports) {
  using A = MouseAction;
  RunTable({
      {"\x1B[<0;10;5M", {M(A::kPress, 0, 5, 10)}},
      {"\x1B[<0;10;5m", {M(A::kRelease, 0, 5, 10)}},
      {"\x1B[<2;1;1M", {M(A::kPress, 1, 1, 1)}},  // xterm's right is the driver's 1
      {"\x1B[<1;1;1M", {M(A::kPress, 2, 1, 1)}},  // and middle its 2
      {"\x1B[<35;20;3M", {M(A::kMove, 0, 3, 20)}},
      {"\x1B[<32;20;3M", {M(A::kMove, 0, 3, 20)}},
      {"\x1B[<16;2;2M", {M(A::kPress, 0, 2, 2)}},  // with Ctrl
      {"\x1B[<64;3;4M", {M(A::kWheelUp, 0, 4, 3)}},
      {"\x1B[<65;3;4M", {M(A::kWheelDown, 0, 4, 3)}},
      {"\x1B[<66;3;4M", {}},  // horizontal wheel
      {"\x1B[<0;0;4M", {}},
      {"\x1B[<0;4M", {}},
      {"\x1B[M !!", {M(A::kPress, 0, 1, 1)}},  // X10 form
      {"\x1B[M#!!", {M(A::kRelease, -1, 1, 1)}},
  });
}

TEST(KeyDecoder, MixedStreamKeepsOrder) {
  RunTable({
      {"\x1B[Ax\x1B[<0;2;3M\x1B[B\r",
       {K(keys::kUp), K({0x2D, 'x'}), M(MouseAction::kPress, 0, 3, 2), K(keys::kDown),
        K(keys::kEnter)}},
  });
}

TEST(KeyDecoder, RepliesAndGarbageAreDropped) {
  RunTable({
      {"\x1B[?1;2c", {}},                      // device attributes reply
      {"\x1B[24;80R", {}},                     // cursor position report
      {"\x1B[?1u", {}},                        // kitty flags reply
      {"\x1B[I\x1B[O", {}},                    // focus in and out
      {"\x1B[1;5", {}},                        // cut off
      {"\x1B[1;\x03", {K(keys::kCtrlBreak)}},  // a control byte cuts a sequence off
      {"\x1B[57441u", {}},                     // kitty: a modifier key alone
  });
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  KeyDecoder d;
  InputEvent e;
  d.feed("\x1B[<0;12");
  EXPECT_EQ(d.next(e, false), DecodeResult::kNeedMore);
  EXPECT_EQ(d.pending(), 7u);
  d.feed(";7M\x1B");
  ASSERT_EQ(d.next(e, false), DecodeResult::kAccepted);
  EXPECT_EQ(e.kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(e.mouse, (MouseEvent{MouseAction::kPress, 0, 7, 12}));
  EXPECT_EQ(d.next(e, false), DecodeResult::kNeedMore);  // ESC: maybe a sequence
  d.feed("OQ");
  ASSERT_EQ(d.next(e, false), DecodeResult::kAccepted);
  EXPECT_EQ(e.key, keys::kF2);
  EXPECT_EQ(d.pending(), 0u);
}

TEST(KeyDecoder, OverlongSequenceIsDroppedAndBufferNeverFillsUp) {
  std::string runaway = "\x1B[" + std::string(200, '1');
  KeyDecoder d;
  InputEvent e;
  d.feed(runaway);
  // Without any timeout the decoder still gets rid of it: a sequence this
  // long is no key, so nothing waits for more.
  for (int i = 0; i < 1000 && d.pending() > 0; ++i) {
    ASSERT_NE(d.next(e, false), DecodeResult::kNeedMore) << "pending " << d.pending();
  }
  EXPECT_EQ(d.pending(), 0u);
  std::string full(InputBuffer::kCapacity + 10, 'x');
  EXPECT_EQ(d.feed(full), InputBuffer::kCapacity);
}

}  // namespace
