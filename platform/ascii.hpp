// Letter case the way DOS names and the shell's fields know it: only a to z
// and A to Z change, the code page's accented letters keep their case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr std::uint8_t UpperAscii(std::uint8_t c) {
  return static_cast<std::uint8_t>(UpperAscii(static_cast<char>(c)));
}
constexpr char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}
