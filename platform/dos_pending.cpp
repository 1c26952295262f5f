// Temporary: services not written yet.
#include "platform/dos.hpp"

namespace dos {
Error Dos::findFirst(std::string_view, std::uint8_t, FindData&) {
  return Error::kNoMoreFiles;
}
Error Dos::findNext(FindData&) {
  return Error::kNoMoreFiles;
}
ExecResult Dos::execute(std::string_view, std::string_view) {
  return {Error::kInvalidFunction, 0};
}
}  // namespace dos
