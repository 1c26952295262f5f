// The shell that the fuzz targets work on: a scripted console, a machine whose
// drive D: is a temporary directory, and a shell whose home is D:\. It is made
// once per process; every input starts on an empty directory with a fresh shell.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.hpp"
#include "platform/scripted_console.hpp"
#include "startup/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

class FuzzShell {
 public:
  FuzzShell() {
    root_ = testsupport::MakeTempDirectory("zelmfuzz-");
    Check(!root_.empty());
    MachineSettings settings;
    settings.drives['D'] = root_;
    settings.heapKb = 256;
    settings.emsKb = 256;
    settings.xmsKb = 256;
    dos::Dos services(settings.drives, root_ + "/ZELM", root_, {"PATH=/usr/bin:/bin"});
    machine_ = std::make_unique<Machine>(console_, settings, std::move(services), 9);
  }
  ~FuzzShell() {
    shell_.reset();
    machine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  FuzzShell(const FuzzShell&) = delete;
  FuzzShell& operator=(const FuzzShell&) = delete;

  // An empty drive D:, current, and a new shell over the whole heap.
  Shell& fresh() {
    shell_.reset();
    drainKeys();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) {
      ::chmod(entry.path().c_str(), 0700);
      std::filesystem::remove_all(entry.path(), ec);
    }
    machine_->dos.fault = nullptr;
    Check(dos::Ok(machine_->dos.changeDirectory("D:\\")));
    machine_->heap.releaseMark(0);
    console_.video().clear();
    console_.video().mode = 3;
    shell_ = std::make_unique<Shell>(*machine_);
    shell_->HomeDirectory = "D:\\";
    shell_->HomePrefix = "D:\\";
    shell_->StartDirectory = "D:\\";
    machine_->crt.fullScreen();
    machine_->crt.setTextAttr(0x07);
    return *shell_;
  }

  ScriptedConsole& console() { return console_; }
  // Keys that an input left unread are dropped, so the next input starts clean.
  void drainKeys() {
    // Only while the script holds something: polls of an empty one count
    // towards the console's idle limit.
    while (!console_.exhausted() && console_.keyWaiting()) console_.readKey();
  }

  std::string host(std::string_view name) const { return root_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(host(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(out.good());
  }
  std::string read(std::string_view name) const {
    std::ifstream in(host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(std::string_view name) const {
    struct stat st {};
    return ::lstat(host(name).c_str(), &st) == 0;
  }
  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) {
      out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string root_;
  ScriptedConsole console_;
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<Shell> shell_;
};

inline FuzzShell& TheShell() {
  static FuzzShell shell;
  return shell;
}

// Takes bytes from the front of an input.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    auto b = static_cast<std::uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  std::string_view take(std::size_t n) {
    std::string_view out = rest_.substr(0, n);
    rest_.remove_prefix(out.size());
    return out;
  }
  std::string_view rest() const { return rest_; }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

template <typename Record>
std::string BytesOf(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace fuzz
