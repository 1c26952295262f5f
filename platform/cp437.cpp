#include "platform/cp437.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace cp437 {
namespace {

// 0x01-0x1F are the PC's glyphs for the control bytes, 0x7F is the house and
// 0xFF the no-break space, as the video adapter's character ROM draws them.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct Utf8 {
  char bytes[4] = {};
  std::uint8_t length = 0;
};

constexpr Utf8 Encode(char32_t cp) {
  Utf8 u;
  if (cp < 0x80) {
    u.bytes[0] = static_cast<char>(cp);
    u.length = 1;
  } else if (cp < 0x800) {
    u.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    u.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    u.length = 2;
  } else {
    u.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    u.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    u.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    u.length = 3;
  }
  return u;
}

// The UTF-8 form of every glyph, computed at compile time from the table.
constexpr std::array<Utf8, 256> kUtf8 = [] {
  std::array<Utf8, 256> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = Encode(kGlyphs[i]);
  return out;
}();

using Reverse = std::array<std::pair<char32_t, std::uint8_t>, 255>;

// Code point to byte, sorted for binary search. Byte 0 is left out: it shares
// the blank with 0x20, and a typed blank is 0x20.
const Reverse& ReverseMap() {
  static const Reverse map = [] {
    Reverse r{};
    for (std::size_t i = 1; i < 256; ++i) r[i - 1] = {kGlyphs[i], static_cast<std::uint8_t>(i)};
    std::sort(r.begin(), r.end());
    return r;
  }();
  return map;
}

// ASCII look-alikes: accented letters as their base letter, lines as - | +,
// shades and blocks as . : #, arrows as > < ^ v.
constexpr char kLookAlikes[] =
    " oo*****#oo**** ><|!PS-|^v><L-^v"   // 00
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 40
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 60
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 80
    "aiounNao?--?\?!<>.:#|++++++|+++++"  // A0
    "++++-++++++++=+++++++++++++#####"   // C0
    "aBGpSsutOOOd8oen=+><()/~o..vn2# ";  // E0
static_assert(sizeof kLookAlikes == 257);

// The VT100 line drawing codes: q horizontal, x vertical, l k m j corners
// (top left, top right, bottom left, bottom right), t u w v tees (pointing
// right, left, down, up), n cross, a shade, 0 block, + , - . arrows. The set
// has single lines only, so double lines are drawn single.
struct LineGroup {
  char code;
  std::string_view bytes;
};
constexpr LineGroup kLineGroups[] = {
    {'q', "\xC4\xCD"},
    {'x', "\xB3\xBA"},
    {'l', "\xDA\xC9\xD5\xD6"},
    {'k', "\xBF\xBB\xB8\xB7"},
    {'m', "\xC0\xC8\xD4\xD3"},
    {'j', "\xD9\xBC\xBE\xBD"},
    {'t', "\xC3\xCC\xC6\xC7"},
    {'u', "\xB4\xB9\xB5\xB6"},
    {'w', "\xC2\xCB\xD1\xD2"},
    {'v', "\xC1\xCA\xCF\xD0"},
    {'n', "\xC5\xCE\xD8\xD7"},
    {'a', "\xB0\xB1\xB2"},
    {'0', "\xDB\xDC\xDD\xDE\xDF"},
    {'+', "\x10\x1A"},
    {',', "\x11\x1B"},
    {'-', "\x18\x1E"},
    {'.', "\x19\x1F"},
};
constexpr std::array<char, 256> kLineCodes = [] {
  std::array<char, 256> codes{};
  for (const LineGroup& group : kLineGroups) {
    for (char byte : group.bytes) codes[static_cast<std::uint8_t>(byte)] = group.code;
  }
  return codes;
}();

}  // namespace

char32_t CodePoint(std::uint8_t byte) {
  return kGlyphs[byte];
}

std::string_view ToUtf8(std::uint8_t byte) {
  const Utf8& u = kUtf8[byte];
  return std::string_view(u.bytes, u.length);
}

std::optional<std::uint8_t> FromCodePoint(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
  const Reverse& map = ReverseMap();
  auto it = std::lower_bound(map.begin(), map.end(), std::pair<char32_t, std::uint8_t>{cp, 0});
  if (it == map.end() || it->first != cp) return std::nullopt;
  return it->second;
}

char LineDrawingCode(std::uint8_t byte) {
  return kLineCodes[byte];
}

char AsciiLookAlike(std::uint8_t byte) {
  return kLookAlikes[byte];
}

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at) {
  auto lead = static_cast<unsigned char>(text[at]);
  int length = lead < 0x80             ? 1
               : (lead & 0xE0) == 0xC0 ? 2
               : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4
                                       : 0;
  if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += static_cast<std::size_t>(length);
  return cp;
}

std::string FromUtf8Text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::optional<char32_t> cp = NextUtf8(text, at);
    if (!cp) {
      ++at;
      out += '?';
      continue;
    }
    if (*cp < 0x80) {
      out += static_cast<char>(*cp);
      continue;
    }
    std::optional<std::uint8_t> byte = FromCodePoint(*cp);
    out += byte && *byte >= 0x80 ? static_cast<char>(*byte) : '?';
  }
  return out;
}

}  // namespace cp437
