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
// Two names equal but for the case of a to z.
constexpr bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}
