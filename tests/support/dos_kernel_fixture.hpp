// A DosKernel over a temporary drive, with the PC's memory and a scripted
// console, for tests that call INT 21h functions directly.
#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "dospc/dos/dos_kernel.hpp"
#include "support/temp_drive.hpp"

// Keys typed in advance; what was written; a Ctrl+C to report once.
class ScriptedConsoleDevice : public dospc::ConsoleDevice {
 public:
  bool keyReady() override { return !keys.empty(); }
  std::uint16_t readKey() override {
    if (keys.empty()) {
      ADD_FAILURE() << "a key was read that the test did not type";
      return 0x1C0D;
    }
    std::uint16_t key = keys.front();
    keys.pop_front();
    return key;
  }
  void writeChar(std::uint8_t ch) override {
    output += static_cast<char>(ch);
    column = dospc::NextColumn(column, ch);
  }
  int cursorColumn() override { return column; }
  bool takeBreak() override {
    bool was = breakPending;
    breakPending = false;
    return was;
  }
  void type(std::string_view text) {
    for (char c : text) keys.push_back(static_cast<std::uint8_t>(c));
  }

  std::deque<std::uint16_t> keys;
  std::string output;
  int column = 0;
  bool breakPending = false;
};

// Standard streams in memory: the input a test gives, the output and error
// kept; each stream is a file or pipe only where the test says so.
class MemoryStreams : public StandardStreams {
 public:
  bool redirected(Stream stream) const override { return redirect[stream]; }
  bool read(std::uint8_t* data, std::uint32_t size, std::uint32_t& got) override {
    got = static_cast<std::uint32_t>(std::min<std::size_t>(size, input.size() - taken));
    std::copy_n(input.data() + taken, got, data);
    taken += got;
    return true;
  }
  bool peek(std::uint8_t& byte) override {
    if (taken >= input.size()) return false;
    byte = static_cast<std::uint8_t>(input[taken]);
    return true;
  }
  bool inputWaiting(int) override { return true; }
  std::uint32_t write(Stream stream, const std::uint8_t* data, std::uint32_t size) override {
    written[stream].append(reinterpret_cast<const char*>(data), size);
    return size;
  }
  void flush() override {}

  bool redirect[3] = {true, true, false};
  std::string input;
  std::size_t taken = 0;
  std::string written[3];
};

class DosKernelTest : public TempDrive {
 protected:
  static constexpr std::uint16_t kPsp = 0x1000;
  static constexpr std::uint16_t kData = 0x2000;  // DS of the calls

  void SetUp() override {
    TempDrive::SetUp();
    memory = std::make_unique<dospc::Memory>();
    process.psp = kPsp;
    process.dtaSegment = kPsp;
    process.dtaOffset = 0x80;
    makeKernel();
  }
  void TearDown() override {
    kernel.reset();
    TempDrive::TearDown();
  }
  void makeKernel() {
    kernel.reset();
    kernel = std::make_unique<dospc::DosKernel>(*dos, *memory, console, process, streams);
    kernel->openStandardHandles(kPsp);
  }

  // Puts an ASCIIZ string at kData:offset.
  void put(std::uint16_t offset, const std::string& text) {
    memory->writeBlock(dospc::Memory::linear(kData, offset), text.c_str(),
                       static_cast<std::uint32_t>(text.size() + 1));
  }
  std::string get(std::uint16_t offset, std::size_t count) const {
    std::string out(count, '\0');
    memory->readBlock(dospc::Memory::linear(kData, offset), out.data(),
                      static_cast<std::uint32_t>(count));
    return out;
  }
  std::string getZ(std::uint16_t segment, std::uint16_t offset) const {
    std::string out;
    for (std::uint32_t at = dospc::Memory::linear(segment, offset); memory->read8(at) != 0; ++at) {
      out += static_cast<char>(memory->read8(at));
    }
    return out;
  }

  // One INT 21h call with AX and the registers given; DS = ES = kData.
  dospc::Registers call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                        std::uint16_t dx = 0, std::uint16_t si = 0, std::uint16_t di = 0) {
    dospc::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.si = si;
    r.di = di;
    r.ds = r.es = kData;
    EXPECT_TRUE(kernel->call(r)) << std::hex << "AX=" << ax;
    return r;
  }
  // Opens (or with create, makes) the file named, failing the test otherwise.
  std::uint16_t open(const std::string& name, std::uint8_t mode = 2) {
    put(0x400, name);
    dospc::Registers r = call(static_cast<std::uint16_t>(0x3D00 | mode), 0, 0, 0x400);
    EXPECT_FALSE(r.carry()) << name << " error " << r.ax;
    return r.ax;
  }
  std::uint16_t create(const std::string& name, std::uint16_t attributes = 0) {
    put(0x400, name);
    dospc::Registers r = call(0x3C00, 0, attributes, 0x400);
    EXPECT_FALSE(r.carry()) << name << " error " << r.ax;
    return r.ax;
  }
  // Writes text through a handle; the bytes written.
  std::uint16_t writeTo(std::uint16_t handle, const std::string& text) {
    memory->writeBlock(dospc::Memory::linear(kData, 0x800), text.data(),
                       static_cast<std::uint32_t>(text.size()));
    dospc::Registers r = call(0x4000, handle, static_cast<std::uint16_t>(text.size()), 0x800);
    EXPECT_FALSE(r.carry()) << "error " << r.ax;
    return r.ax;
  }
  std::string readFrom(std::uint16_t handle, std::uint16_t count) {
    dospc::Registers r = call(0x3F00, handle, count, 0x800);
    EXPECT_FALSE(r.carry()) << "error " << r.ax;
    return get(0x800, r.ax);
  }

  std::unique_ptr<dospc::Memory> memory;
  ScriptedConsoleDevice console;
  // Set before makeKernel(): the host streams behind the standard handles.
  StandardStreams* streams = nullptr;
  dospc::ProcessInfo process;
  std::unique_ptr<dospc::DosKernel> kernel;
};
