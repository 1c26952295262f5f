// Code page 437 and Unicode: the glyph that each byte shows on the PC screen,
// and the byte that a Unicode character typed on the terminal stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode character that the byte shows; byte 0 shows as a blank.
char32_t CodePoint(std::uint8_t byte);
// The same as UTF-8 (one to three bytes).
std::string_view ToUtf8(std::uint8_t byte);
// The byte whose glyph is the character, or nothing when code page 437 has no
// such glyph. Plain ASCII maps to itself; the blank maps to 0x20, never to 0.
std::optional<std::uint8_t> FromCodePoint(char32_t cp);

// The character of UTF-8 text that begins at `at`, strictly: no overlong
// forms, no surrogates, nothing past U+10FFFF; `at` moves past it. Nothing,
// and `at` unmoved, for a byte that does not begin a valid character.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at);

// UTF-8 text (a program's arguments from the host) in code page 437, read as
// host names are: a character the code page lacks, one it shows only with a
// byte below 0x80 (the glyph of a control byte), and a byte that begins no
// UTF-8 character each become "?", which no DOS name holds.
std::string FromUtf8Text(std::string_view text);

// For terminals that take only 7-bit bytes. The character of the VT100's line
// drawing set (terminfo's acsc names them) that draws the byte's line, box
// corner, shade, block or arrow; 0 for every other byte.
char LineDrawingCode(std::uint8_t byte);
// A printable ASCII character that looks like the byte's glyph (0x20-0x7E).
char AsciiLookAlike(std::uint8_t byte);

}  // namespace cp437
