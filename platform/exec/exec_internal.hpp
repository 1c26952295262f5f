// Small helpers shared by the program runner's source files.
#pragma once

#include <string>
#include <string_view>

#include "platform/ascii.hpp"

namespace dos::exec_internal {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
inline bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// A host directory and a name in it.
inline std::string Join(const std::string& directory, std::string_view name) {
  std::string out = directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// A host file's extension with its dot, upper case: ".EXE"; empty for none.
inline std::string Extension(const std::string& hostFile) {
  std::size_t slash = hostFile.rfind('/');
  std::string base = slash == std::string::npos ? hostFile : hostFile.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? std::string() : UpperAscii(base.substr(dot));
}

}  // namespace dos::exec_internal
