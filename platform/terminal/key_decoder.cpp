#include "platform/terminal/key_decoder.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/cp437.hpp"

std::size_t InputBuffer::append(std::string_view bytes) noexcept {
  if (start_ > 0) {  // slide the unconsumed bytes to the front
    std::memmove(bytes_.data(), bytes_.data() + start_, end_ - start_);
    pos_ -= start_;
    end_ -= start_;
    start_ = 0;
  }
  std::size_t n = std::min(bytes.size(), kCapacity - end_);
  std::memcpy(bytes_.data() + end_, bytes.data(), n);
  end_ += n;
  return n;
}

int InputBuffer::get() noexcept {
  if (pos_ >= end_) return -1;
  return bytes_[pos_++];
}

void InputBuffer::unget() noexcept {
  if (pos_ > start_) --pos_;
}

namespace {

constexpr BiosKey kAltEnter{0x1C, 0};
constexpr BiosKey kCtrlAt{0x03, 0};  // Ctrl+2, the NUL byte
constexpr BiosKey kF11{0x85, 0};
constexpr BiosKey kF12{0x86, 0};
// Longest escape sequence taken; longer ones are dropped as garbage.
constexpr std::size_t kMaxSequence = 64;
constexpr int kMaxParams = 4;

DecodeResult Key(InputEvent& event, BiosKey key) {
  event.kind = InputEvent::Kind::kKey;
  event.key = key;
  return DecodeResult::kAccepted;
}

BiosKey FunctionKey(int n) {  // 1-based, F1 to F10
  return BiosKey{static_cast<std::uint8_t>(keys::kF1.scan + n - 1), 0};
}

bool IsLetter(int c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

// Alt with a letter, a digit, '-' or '='; the BIOS has no other Alt keys
// that the shell can tell apart.
std::optional<BiosKey> AltKey(int c) {
  if (IsLetter(c)) return keys::Alt(static_cast<char>(c));
  if (c >= '1' && c <= '9') return BiosKey{static_cast<std::uint8_t>(0x78 + c - '1'), 0};
  if (c == '0') return BiosKey{0x81, 0};
  if (c == '-') return BiosKey{0x82, 0};
  if (c == '=') return BiosKey{0x83, 0};
  return std::nullopt;
}

// A byte below 0x80 as the keyboard would give it. ESC is not handled here.
BiosKey ByteKey(int c) {
  switch (c) {
    case 0x00:
      return kCtrlAt;
    case 0x03:
      return keys::kCtrlBreak;  // raw mode: Ctrl+C arrives as a byte
    case 0x08:
    case 0x7F:
      return keys::kBackspace;
    case 0x09:
      return keys::kTab;
    case 0x0A:
      return keys::kCtrlEnter;  // terminals send LF for Ctrl+Enter
    case 0x0D:
      return keys::kEnter;
    case 0x1C:
      return BiosKey{0x2B, 0x1C};
    case 0x1D:
      return BiosKey{0x1B, 0x1D};
    case 0x1E:
      return BiosKey{0x07, 0x1E};
    case 0x1F:
      return BiosKey{0x0C, 0x1F};
    default:
      break;
  }
  if (c >= 0x01 && c <= 0x1A) return keys::Ctrl(static_cast<char>('a' + c - 1));
  return keys::Char(static_cast<std::uint8_t>(c));
}

// Keys that kitty's protocol numbers on the keypad and that the BIOS knows.
std::optional<BiosKey> KittyKeypadKey(int code, bool ctrl) {
  static constexpr char kKeypadText[] = "0123456789./*-+\r=,";
  if (code >= 57399 && code <= 57416) {
    char c = kKeypadText[code - 57399];
    if (c == '\r') return ctrl ? keys::kCtrlEnter : keys::kEnter;
    return keys::Char(static_cast<std::uint8_t>(c));
  }
  static constexpr BiosKey kKeypadMoves[] = {keys::kLeft, keys::kRight, keys::kUp,   keys::kDown,
                                             keys::kPgUp, keys::kPgDn,  keys::kHome, keys::kEnd,
                                             keys::kIns,  keys::kDel};
  if (code >= 57417 && code <= 57426) return kKeypadMoves[code - 57417];
  return std::nullopt;
}

// A key reported as a Unicode code and xterm's modifier parameter (1 + bits:
// 1 Shift, 2 Alt, 4 Ctrl), as modifyOtherKeys and the CSI-u form send it.
std::optional<BiosKey> ModifiedKey(int code, int modifierParam) {
  int bits = modifierParam > 0 ? modifierParam - 1 : 0;
  bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
  switch (code) {
    case 13:
      return ctrl ? keys::kCtrlEnter : alt ? kAltEnter : keys::kEnter;
    case 9:
      return shift ? keys::kShiftTab : keys::kTab;
    case 27:
      return keys::kEsc;
    case 8:
    case 127:
      return keys::kBackspace;
    default:
      break;
  }
  if (code >= 57399) return KittyKeypadKey(code, ctrl);
  if (alt) {
    if (auto key = AltKey(code)) return key;
  }
  if (ctrl) {
    if (IsLetter(code)) {
      if ((code | 0x20) == 'c') return keys::kCtrlBreak;
      return keys::Ctrl(static_cast<char>(code));
    }
    switch (code) {
      case ' ':
      case '@':
      case '2':
        return kCtrlAt;
      case '[':
        return keys::kEsc;
      case '\\':
        return ByteKey(0x1C);
      case ']':
        return ByteKey(0x1D);
      case '^':
      case '6':
        return ByteKey(0x1E);
      case '_':
      case '-':
        return ByteKey(0x1F);
      default:
        break;
    }
  }
  if (IsLetter(code) && shift) code &= ~0x20;
  if (code < 0x20 || code > 0x10FFFF) return std::nullopt;
  if (auto byte = cp437::FromCodePoint(static_cast<char32_t>(code))) return keys::Char(*byte);
  return std::nullopt;
}

// The parts of a control sequence after ESC [ that the decoder looks at.
struct Csi {
  int prefix = 0;  // '<', '=', '>' or '?' before the parameters, or 0
  int params[kMaxParams] = {};
  int count = 0;  // parameters given (an empty one counts, as 0)
  int final = 0;
  int param(int i, int fallback) const { return i < count && params[i] > 0 ? params[i] : fallback; }
};

// Reads parameters up to the final byte. Only the first part of a parameter
// with ':' sub-parameters is kept (kitty sends "97:65;2u").
DecodeResult ReadCsi(InputBuffer& in, Csi& csi) {
  bool inSub = false;
  bool any = false;
  for (;;) {
    int c = in.get();
    if (c < 0) return DecodeResult::kNeedMore;
    if (in.readCount() > kMaxSequence) return DecodeResult::kRejected;
    if (c >= '<' && c <= '?') {
      if (any || csi.prefix) return DecodeResult::kRejected;
      csi.prefix = c;
    } else if (IsDigit(c)) {
      if (!any) csi.count = 1;
      any = true;
      int& p = csi.params[csi.count - 1];
      if (!inSub && csi.count <= kMaxParams) p = std::min(p * 10 + (c - '0'), 1000000);
    } else if (c == ';') {
      if (!any) csi.count = 1;
      any = true;
      inSub = false;
      if (csi.count < kMaxParams) ++csi.count;
    } else if (c == ':') {
      inSub = true;
    } else if (c >= 0x20 && c <= 0x2F && c != '$') {
      // Intermediate bytes: no key sequence that the decoder knows has one.
    } else if ((c >= 0x40 && c <= 0x7E) || c == '$') {
      csi.final = c;  // '$' ends rxvt's shifted keys (ESC [ 2 $)
      return DecodeResult::kAccepted;
    } else {
      in.unget();  // a control or 8-bit byte cuts the sequence off
      return DecodeResult::kRejected;
    }
  }
}

// xterm's SGR mouse report: ESC [ < button ; column ; row M (press) or m.
DecodeResult SgrMouse(const Csi& csi, InputEvent& event) {
  if (csi.count != 3 || (csi.final != 'M' && csi.final != 'm')) return DecodeResult::kRejected;
  int b = csi.params[0];
  MouseEvent m;
  m.col = csi.params[1];
  m.row = csi.params[2];
  if (m.col < 1 || m.row < 1 || (b & 128)) return DecodeResult::kRejected;
  if (b & 64) {
    if (csi.final == 'm' || (b & 3) > 1) return DecodeResult::kRejected;  // horizontal wheel
    m.action = (b & 3) == 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
  } else if (b & 32) {
    m.action = MouseAction::kMove;
  } else {
    static constexpr int kDriverButton[3] = {0, 2, 1};  // xterm: left, middle, right
    if ((b & 3) == 3) return DecodeResult::kRejected;
    m.action = csi.final == 'M' ? MouseAction::kPress : MouseAction::kRelease;
    m.button = kDriverButton[b & 3];
  }
  event.kind = InputEvent::Kind::kMouse;
  event.mouse = m;
  return DecodeResult::kAccepted;
}

// The older X10 report, ESC [ M and three bytes, from terminals without SGR.
DecodeResult X10Mouse(InputBuffer& in, InputEvent& event) {
  int raw[3];
  for (int& r : raw) {
    r = in.get();
    if (r < 0) return DecodeResult::kNeedMore;
    r -= 32;
  }
  if (raw[1] < 1 || raw[2] < 1) return DecodeResult::kRejected;
  Csi csi;
  csi.count = 3;
  csi.params[1] = raw[1];
  csi.params[2] = raw[2];
  int b = raw[0];
  if (b < 0) return DecodeResult::kRejected;
  if ((b & 3) == 3 && !(b & 96)) {  // X10 releases do not say which button
    event.kind = InputEvent::Kind::kMouse;
    event.mouse = MouseEvent{MouseAction::kRelease, -1, raw[2], raw[1]};
    return DecodeResult::kAccepted;
  }
  csi.params[0] = b;
  csi.final = 'M';
  return SgrMouse(csi, event);
}

// The keys of the ESC [ number ~ family (vt220, xterm, rxvt, the Linux console).
std::optional<BiosKey> TildeKey(const Csi& csi) {
  switch (csi.param(0, 0)) {
    case 1:
    case 7:
      return keys::kHome;
    case 2:
      return keys::kIns;
    case 3:
      return keys::kDel;
    case 4:
    case 8:
      return keys::kEnd;
    case 5:
      return keys::kPgUp;
    case 6:
      return keys::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(csi.params[0] - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(csi.params[0] - 11);
    case 23:
      return kF11;
    case 24:
      return kF12;
    case 27:  // modifyOtherKeys: ESC [ 27 ; modifiers ; code ~
      if (csi.final == '~' && csi.count == 3) return ModifiedKey(csi.params[2], csi.params[1]);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The cursor keys by the letter that ends their sequence, alike after ESC [
// (normal cursor mode) and ESC O (application mode), as xterm's control
// sequences list them; rxvt ends its modified arrows in the lower-case letter.
std::optional<BiosKey> CursorKeyByLetter(int c) {
  switch (c) {
    case 'A':
    case 'a':
      return keys::kUp;
    case 'B':
    case 'b':
      return keys::kDown;
    case 'C':
    case 'c':
      return keys::kRight;
    case 'D':
    case 'd':
      return keys::kLeft;
    case 'H':
      return keys::kHome;
    case 'F':
      return keys::kEnd;
    default:
      return std::nullopt;
  }
}

// After ESC [. Modifiers on cursor and function keys are dropped: the shell
// only knows them plain.
DecodeResult DecodeCsi(InputBuffer& in, InputEvent& event) {
  int c = in.get();
  if (c < 0) return DecodeResult::kNeedMore;
  if (c == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    c = in.get();
    if (c < 0) return DecodeResult::kNeedMore;
    if (c >= 'A' && c <= 'E') return Key(event, FunctionKey(c - 'A' + 1));
    in.unget();
    return DecodeResult::kRejected;
  }
  if (c == 'M') return X10Mouse(in, event);
  in.unget();
  Csi csi;
  DecodeResult r = ReadCsi(in, csi);
  if (r != DecodeResult::kAccepted) return r;
  if (csi.prefix == '<') return SgrMouse(csi, event);
  if (csi.prefix) return DecodeResult::kRejected;  // replies to queries never sent
  std::optional<BiosKey> key = CursorKeyByLetter(csi.final);
  if (key) return Key(event, *key);
  switch (csi.final) {
    case 'Z':
      key = keys::kShiftTab;
      break;
    case 'P':
    case 'Q':
    case 'R':  // a cursor position report also ends in R, but has a row first
    case 'S':
      if (csi.param(0, 1) == 1) key = FunctionKey(csi.final - 'P' + 1);
      break;
    case '~':
    case '$':
    case '^':
    case '@':
      key = TildeKey(csi);
      break;
    case 'u':
      key = ModifiedKey(csi.param(0, 0), csi.param(1, 1));
      break;
    default:
      break;
  }
  if (!key) return DecodeResult::kRejected;
  return Key(event, *key);
}

// After ESC O: the keys that vt100 application mode sends, and the keypad.
DecodeResult DecodeSs3(InputBuffer& in, InputEvent& event) {
  int c = in.get();
  if (c < 0) return DecodeResult::kNeedMore;
  bool modified = false;
  while (IsDigit(c) || c == ';') {  // old xterms sent modifiers here (ESC O 5 P)
    modified = true;
    c = in.get();
    if (c < 0) return DecodeResult::kNeedMore;
    if (in.readCount() > kMaxSequence) return DecodeResult::kRejected;
  }
  static constexpr char kKeypad[] = "*+,-./0123456789";  // ESC O j to ESC O y
  if (std::optional<BiosKey> key = CursorKeyByLetter(c)) return Key(event, *key);
  switch (c) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Key(event, FunctionKey(c - 'P' + 1));
    case 'M':
      return Key(event, keys::kEnter);
    case 'X':
      return Key(event, keys::Char('='));
    default:
      break;
  }
  if (c >= 'j' && c <= 'y')
    return Key(event, keys::Char(static_cast<std::uint8_t>(kKeypad[c - 'j'])));
  if (modified) return DecodeResult::kRejected;
  in.unget();  // not a sequence: Alt+O, and the byte is a key of its own
  return Key(event, keys::Alt('o'));
}

DecodeResult DecodeEscape(InputBuffer& in, InputEvent& event, bool timedOut) {
  int c = in.get();
  if (c < 0) return timedOut ? Key(event, keys::kEsc) : DecodeResult::kNeedMore;
  DecodeResult r;
  if (c == '[') {
    r = DecodeCsi(in, event);
  } else if (c == 'O') {
    r = DecodeSs3(in, event);
  } else {
    if (auto key = AltKey(c)) return Key(event, *key);
    in.unget();  // Esc, and what follows is a key of its own
    return Key(event, keys::kEsc);
  }
  if (r != DecodeResult::kNeedMore || !timedOut) return r;
  // Nothing more came: ESC [ or ESC O alone was typed by hand (Esc and a
  // key, or Alt+O); anything longer is a sequence cut short, and dropped.
  if (in.readCount() > 2) return DecodeResult::kRejected;
  if (c == 'O') return Key(event, keys::Alt('o'));
  in.unget();
  return Key(event, keys::kEsc);
}

// A UTF-8 character: its code page 437 key, or keys::kUnicode when code page
// 437 lacks it; the character itself goes with either.
DecodeResult DecodeUtf8(InputBuffer& in, int lead, InputEvent& event, bool timedOut) {
  int length;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = static_cast<char32_t>(lead & 0x1F);
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = static_cast<char32_t>(lead & 0x0F);
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = static_cast<char32_t>(lead & 0x07);
  } else {
    return DecodeResult::kRejected;
  }
  for (int i = 1; i < length; ++i) {
    int c = in.get();
    if (c < 0) return timedOut ? DecodeResult::kRejected : DecodeResult::kNeedMore;
    if ((c & 0xC0) != 0x80) {
      in.unget();
      return DecodeResult::kRejected;
    }
    cp = cp << 6 | static_cast<char32_t>(c & 0x3F);
  }
  bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return DecodeResult::kRejected;
  auto byte = cp437::FromCodePoint(cp);
  event.text = cp;
  return Key(event, byte ? keys::Char(*byte) : keys::kUnicode);
}

}  // namespace

DecodeResult KeyDecoder::next(InputEvent& event, bool timedOut) noexcept {
  event = InputEvent{};
  buffer_.rewind();
  int c = buffer_.get();
  if (c < 0) return DecodeResult::kNeedMore;
  DecodeResult r;
  if (c == 0x1B) {
    r = DecodeEscape(buffer_, event, timedOut);
  } else if (c >= 0x80) {
    r = DecodeUtf8(buffer_, c, event, timedOut);
  } else {
    r = Key(event, ByteKey(c));
  }
  if (r == DecodeResult::kNeedMore) {
    buffer_.rewind();
    event = InputEvent{};
  } else {
    buffer_.commit();
  }
  return r;
}
