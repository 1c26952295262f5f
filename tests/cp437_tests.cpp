/*
 * Checks the code page 437 tables in both directions: byte to UTF-8 and code point, code point
 * back to byte, and byte to the 7-bit substitutes for plain terminals. A few known glyphs pin the
 * tables to real values, and loops over the byte range then check that the conversions agree with
 * each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.hpp"

namespace {

// Expects one well-formed sequence of one to three bytes and picks the form by length alone. For
// E2 98 BA the parts are 0x2000, 0x600 and 0x3A, giving U+263A.
char32_t DecodeUtf8(std::string_view s) {
  // Going through unsigned char keeps bytes above 0x7F from being sign-extended into huge code
  // points.
  auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  if (s.size() == 1) return b(0);
  if (s.size() == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}

TEST(Cp437, KnownGlyphs) {
  struct Row {
    std::uint8_t byte;
    const char* utf8;
  };
  const Row rows[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x10, "\u25BA"}, {0x1F, "\u25BC"}, {'A', "A"},
      {0x7F, "\u2302"}, {0x82, "\u00E9"}, {0x9E, "\u20A7"}, {0xB0, "\u2591"}, {0xC4, "\u2500"},
      {0xDA, "\u250C"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const Row& r : rows) EXPECT_EQ(cp437::ToUtf8(r.byte), r.utf8) << std::hex << +r.byte;
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  // Starts at 1 because byte 0 shows as a blank, and a blank maps back to 0x20, not to 0.
  for (int b = 1; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    char32_t cp = cp437::CodePoint(byte);
    EXPECT_EQ(DecodeUtf8(cp437::ToUtf8(byte)), cp) << b;
    auto back = cp437::FromCodePoint(cp);
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, byte) << "two bytes share the glyph of " << b;
  }
  EXPECT_EQ(cp437::FromCodePoint(U' '), 0x20);
  EXPECT_FALSE(cp437::FromCodePoint(U'\u20AC').has_value());  // no euro sign in 437
  EXPECT_FALSE(cp437::FromCodePoint(0x110000).has_value());
}

TEST(Cp437, SevenBitFormsArePrintableAsciiAndLookAlike) {
  for (int b = 0; b < 256; ++b) {
    char c = cp437::AsciiLookAlike(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(c, b);
    }
  }
  struct Row {
    std::uint8_t byte;
    char ascii;
    char lines;  // the VT100 line drawing code, or 0
  };
  // Single and double lines differ in ASCII ('-' and '=') but share one drawing code, as 0xC4 and
  // 0xCD both give 'q'.
  const Row rows[] = {
      {0x82, 'e', 0},   {0x90, 'E', 0},   {0x9A, 'U', 0},   {0xE1, 'B', 0},   {0xFF, ' ', 0},
      {0x00, ' ', 0},   {0xC4, '-', 'q'}, {0xCD, '=', 'q'}, {0xB3, '|', 'x'}, {0xBA, '|', 'x'},
      {0xDA, '+', 'l'}, {0xBC, '+', 'j'}, {0xD6, '+', 'l'}, {0xC5, '+', 'n'}, {0xB0, '.', 'a'},
      {0xDB, '#', '0'}, {0x10, '>', '+'}, {0x11, '<', ','}, {0x18, '^', '-'}, {0x19, 'v', '.'},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(cp437::AsciiLookAlike(r.byte), r.ascii) << std::hex << +r.byte;
    EXPECT_EQ(cp437::LineDrawingCode(r.byte), r.lines) << std::hex << +r.byte;
  }
  // Every line and corner of the box range has a line drawing code.
  for (int b = 0xB3; b <= 0xDA; ++b)
    EXPECT_NE(cp437::LineDrawingCode(static_cast<std::uint8_t>(b)), 0) << b;
  // The letter 'q' is an output code for a horizontal line, but as an input byte it is plain text
  // and has none.
  EXPECT_EQ(cp437::LineDrawingCode('q'), 0);
}

}  // namespace
