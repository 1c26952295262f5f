// Length-prefixed text of fixed capacity: one length byte and N character bytes,
// laid out exactly as the shell's record files hold them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <std::size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255);
  std::uint8_t length = 0;
  std::uint8_t chars[N] = {};

  static constexpr std::size_t kCapacity = N;

  // The text as held: a length byte above the capacity counts as the capacity,
  // so nothing past the field is ever read.
  std::size_t size() const { return std::min<std::size_t>(length, N); }
  bool empty() const { return size() == 0; }
  std::string str() const { return std::string(reinterpret_cast<const char*>(chars), size()); }

  // Stores a text cut to the capacity. Bytes past the new length keep what they
  // held, as the original editors left them.
  void assign(std::string_view text) {
    std::size_t n = std::min(text.size(), N);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), n, chars);
    length = static_cast<std::uint8_t>(n);
  }
  bool operator==(std::string_view text) const { return str() == text; }
  // Brings a length byte above the capacity (from a damaged file) down to it,
  // so that a record written back keeps its own format.
  void clampLength() { length = static_cast<std::uint8_t>(size()); }
};

// A view of any PString's bytes, for editors that work on fields of any capacity.
struct PStringRef {
  std::uint8_t* length = nullptr;
  std::uint8_t* chars = nullptr;
  std::size_t capacity = 0;

  template <std::size_t N>
  PStringRef(PString<N>& s) : length(&s.length), chars(s.chars), capacity(N) {}  // NOLINT
  std::string str() const {
    return std::string(reinterpret_cast<const char*>(chars),
                       std::min<std::size_t>(*length, capacity));
  }
  void assign(std::string_view text) const {
    std::size_t n = std::min(text.size(), capacity);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), n, chars);
    *length = static_cast<std::uint8_t>(n);
  }
};

// Cuts a text to at most n bytes, the silent cut that every text variable makes.
inline std::string Cut(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, std::min(n, text.size())));
}
