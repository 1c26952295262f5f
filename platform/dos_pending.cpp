// Temporary: services not written yet answer "invalid function".
#include "platform/dos.hpp"
#include "platform/dos_host.hpp"

namespace dos {
std::vector<std::string> host::TranslateEnvironment(const Dos&, const std::vector<std::string>& e) {
  return e;
}
std::int64_t Dos::freeSpace(std::uint8_t) const {
  return -1;
}
Error Dos::getAttributes(std::string_view, std::uint8_t&) const {
  return Error::kInvalidFunction;
}
Error Dos::setAttributes(std::string_view, std::uint8_t) {
  return Error::kInvalidFunction;
}
Error Dos::erase(std::string_view) {
  return Error::kInvalidFunction;
}
Error Dos::rename(std::string_view, std::string_view) {
  return Error::kInvalidFunction;
}
Error Dos::replace(std::string_view, std::string_view) {
  return Error::kInvalidFunction;
}
Error Dos::open(std::string_view, OpenMode, Handle&) {
  return Error::kInvalidFunction;
}
Error Dos::create(std::string_view, std::uint8_t, Handle&) {
  return Error::kInvalidFunction;
}
Error Dos::read(Handle, void*, std::uint32_t, std::uint32_t&) {
  return Error::kInvalidFunction;
}
Error Dos::write(Handle, const void*, std::uint32_t, std::uint32_t&) {
  return Error::kInvalidFunction;
}
Error Dos::seek(Handle, std::uint32_t) {
  return Error::kInvalidFunction;
}
Error Dos::fileSize(Handle, std::uint32_t&) {
  return Error::kInvalidFunction;
}
Error Dos::flush(Handle) {
  return Error::kInvalidFunction;
}
Error Dos::close(Handle) {
  return Error::kInvalidFunction;
}
Error Dos::findFirst(std::string_view, std::uint8_t, FindData&) {
  return Error::kNoMoreFiles;
}
Error Dos::findNext(FindData&) {
  return Error::kNoMoreFiles;
}
std::string Dos::getEnv(std::string_view) const {
  return {};
}
std::string Dos::programFileName() const {
  return dosPath(programHostPath_);
}
LocalTime Dos::now() const {
  return {};
}
ExecResult Dos::execute(std::string_view, std::string_view) {
  return {Error::kInvalidFunction, 0};
}
}  // namespace dos
#include "platform/machine.hpp"
bool ReadMachineSettings(const std::vector<std::string>&, MachineSettings&, std::string&) {
  return true;
}
int AdapterDriverNumber(const MachineSettings&, bool, int) {
  return 9;
}
