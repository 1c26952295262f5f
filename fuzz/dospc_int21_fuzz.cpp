// Any register states, and any bytes where they point, through INT 21h as a
// DOS program calls it: the process side and the DosKernel behind it, on a
// PC whose drives C: and D: are temporary directories. No call crashes the
// host, and nothing outside the drives is touched: a file beside them keeps
// its bytes and no file appears outside them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "dospc/cpu/pc.hpp"
#include "dospc/dos/processes.hpp"
#include "platform/dos/dos.hpp"
#include "platform/standard_streams.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Keys for the console functions: a line ends at once; nothing waits.
class FuzzConsole : public dospc::ConsoleDevice {
 public:
  bool keyReady() override { return false; }
  std::uint16_t readKey() override { return 0x1C0D; }
  void writeChar(std::uint8_t) override {}
  int cursorColumn() override { return 0; }
  bool takeBreak() override { return false; }
};

// Standard streams that are files: an input with line ends and a Ctrl+Z,
// output that goes nowhere. The first input byte says which of the three
// are redirected.
class FuzzStreams : public StandardStreams {
 public:
  explicit FuzzStreams(std::uint8_t which) : which_(which) {}
  bool redirected(Stream stream) const override { return (which_ >> stream) & 1; }
  bool read(std::uint8_t* data, std::uint32_t size, std::uint32_t& got) override {
    got = static_cast<std::uint32_t>(std::min<std::size_t>(size, input_.size() - taken_));
    std::memcpy(data, input_.data() + taken_, got);
    taken_ += got;
    return true;
  }
  bool peek(std::uint8_t& byte) override {
    if (taken_ >= input_.size()) return false;
    byte = static_cast<std::uint8_t>(input_[taken_]);
    return true;
  }
  bool inputWaiting(int) override { return true; }
  std::uint32_t write(Stream, const std::uint8_t*, std::uint32_t size) override { return size; }
  void flush() override {}

 private:
  std::uint8_t which_;
  std::string input_ = "line\r\nmore\nlast\x1A after";
  std::size_t taken_ = 0;
};

const char kBeside[] = "keep these bytes";

struct Place {
  Place() {
    base = testsupport::MakeTempDirectory("zelmint21-");
    Check(!base.empty());
    std::ofstream(base + "/BESIDE.TXT") << kBeside;
  }
  void fresh() {
    for (const char* drive : {"/c", "/d"}) {
      std::error_code ec;
      fs::remove_all(base + drive, ec);
      fs::create_directories(base + drive + "/SUB");
    }
    std::ofstream(base + "/d/PROG.COM", std::ios::binary) << std::string("\xB8\x00\x4C\xCD\x21", 5);
  }
  void checkOutside() const {
    std::ifstream in(base + "/BESIDE.TXT", std::ios::binary);
    Check(std::string(std::istreambuf_iterator<char>(in), {}) == kBeside);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(base)) {
      (void)e;
      ++entries;
    }
    Check(entries == 3);  // c, d and BESIDE.TXT
  }
  std::string base;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Place place;
  place.fresh();
  {
    dos::Dos dos({{'C', place.base + "/c"}, {'D', place.base + "/d"}}, place.base + "/d/zelmdos",
                 place.base + "/d", {"PATH=C:\\"});
    auto memory = std::make_unique<dospc::Memory>();
    dospc::Pc pc(*memory);
    Check(pc.ready());
    FuzzConsole console;
    FuzzStreams streams(size > 0 ? data[0] : 0);
    dospc::DosProcesses processes(pc, dos, console, &streams);
    processes.install();
    dospc::LoadRequest request;
    request.dosName = "D:\\PROG.COM";
    request.file = {0xB8, 0x00, 0x4C, 0xCD, 0x21};
    request.tail = " D:X.TXT";
    Check(dos::Ok(processes.start(request).error));
    dospc::Registers base = processes.startRegisters();
    // Each call: 14 register words; names and buffers at the program's data.
    constexpr std::size_t kCall = 28;
    constexpr std::size_t kData = 256;
    std::size_t at = 0;
    if (size >= kData) {
      memory->writeBlock(dospc::Memory::linear(base.ds, 0x200), data, kData);
      at = kData;
    }
    for (int calls = 0; at + kCall <= size && calls < 64; at += kCall, ++calls) {
      std::uint16_t w[14];
      std::memcpy(w, data + at, sizeof w);
      dospc::Registers r = base;
      r.ax = w[0];
      r.bx = w[1];
      r.cx = w[2];
      // Pointers mostly into the data copied above, sometimes anywhere.
      r.dx = (w[3] & 0x8000) ? w[3] : static_cast<std::uint16_t>(0x200 + (w[3] & 0xFF));
      r.si = (w[4] & 0x8000) ? w[4] : static_cast<std::uint16_t>(0x200 + (w[4] & 0xFF));
      r.di = (w[5] & 0x8000) ? w[5] : static_cast<std::uint16_t>(0x200 + (w[5] & 0xFF));
      r.ds = (w[6] & 0x8000) ? w[6] : base.ds;
      r.es = (w[7] & 0x8000) ? w[7] : base.es;
      r.flags = static_cast<std::uint16_t>(w[8] | 0x0002);
      // Functions that read a line from the keyboard finish at once; a huge
      // count would only make the call slow.
      if (r.ah() == 0x3F || r.ah() == 0x40) r.cx &= 0x0FFF;
      processes.int21(r);
    }
  }
  place.checkOutside();
  return 0;
}
