// Times swapping a heap image out to each store and back in, and compares the
// disk store with dd writing and reading the same bytes in 32 KB blocks in the
// same directory.
//
//   swap_bench [directory] [image KB]     (defaults: the current one, 400)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.hpp"
#include "platform/scripted_console.hpp"
#include "startup/shell.hpp"
#include "swap/swap_executor.hpp"
#include "swap/swap_internal.hpp"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 200;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct Timing {
  double out = 1e9;         // best swap out
  double in = 1e9;          // best swap in, onto the pages given back to the host
  double outIn = 1e9;       // best swap out plus swap in
  double wholeCycle = 1e9;  // best time including reserving and freeing the store
  double firstCycle = 0;    // the first round's whole cycle, with nothing warm
};

// Runs kRounds of reserve, out, give the pages back, in, free; keeps the best
// of each step. "in" writes onto pages the host hands out afresh, as after a
// real run.
bool TimeStore(Shell& shell, const char* mode, Timing& timing) {
  SetSwapPolicy(shell.swap, mode);
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    if (!PrepareSwapStore(shell.machine, shell.swap, "$$$MENU.ZL$")) return false;
    Clock::time_point out = Clock::now();
    if (!SwapImageOut(shell.machine, shell.swap)) return false;
    Clock::time_point outDone = Clock::now();
    shell.heap.discardUsedPages();
    Clock::time_point in = Clock::now();
    SwapImageIn(shell.machine, shell.swap);
    Clock::time_point inDone = Clock::now();
    ReleaseSwapStore(shell.machine, shell.swap);
    Clock::time_point end = Clock::now();
    timing.out = std::min(timing.out, Seconds(outDone - out));
    timing.in = std::min(timing.in, Seconds(inDone - in));
    timing.outIn = std::min(timing.outIn, Seconds(outDone - out) + Seconds(inDone - in));
    timing.wholeCycle = std::min(timing.wholeCycle, Seconds(end - start));
    if (round == 0) timing.firstCycle = Seconds(end - start);
  }
  return true;
}

// The seconds dd reports for its own transfer, from "..., 0.000123 s, ...".
double DdSeconds(const std::string& command) {
  std::string full = command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  std::size_t unit = output.rfind(" s,");
  if (unit == std::string::npos) return -1;
  std::size_t start = output.rfind(", ", unit);
  if (start == std::string::npos) return -1;
  return std::strtod(output.c_str() + start + 2, nullptr);
}

// Best write plus read time of dd over rounds, both in 32 KB blocks.
double DdWriteRead(const std::string& directory, std::size_t kb, int rounds) {
  std::string file = directory + "/swap_bench_dd.tmp";
  std::string count = std::to_string((kb * 1024 + 32767) / 32768);
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    double write = DdSeconds("dd if=/dev/zero of='" + file + "' bs=32k count=" + count);
    double read = DdSeconds("dd if='" + file + "' of=/dev/null bs=32k");
    if (write < 0 || read < 0) return -1;
    best = std::min(best, write + read);
  }
  fs::remove(file);
  return best;
}

double GBs(std::size_t bytes, double seconds) {
  return 2.0 * static_cast<double>(bytes) / seconds / 1e9;  // out and in
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = argc > 1 ? argv[1] : fs::current_path().string();
  std::size_t kb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 400;
  std::size_t bytes = kb * 1024;

  ScriptedConsole console;
  MachineSettings settings;
  settings.drives['D'] = directory;
  settings.heapKb = kb + 64;
  settings.emsKb = kb + 64;
  settings.xmsKb = kb + 64;
  dos::Dos services(settings.drives, directory + "/ZELM", directory, {"PATH=/usr/bin:/bin"});
  Machine machine(console, settings, std::move(services), 9);
  Shell shell(machine);
  XmsDetect(shell.machine, shell.swap);
  InitSwapExecutor(shell.machine, shell.swap);

  auto* image = machine.heap.allocateArray<std::uint8_t>(bytes);
  if (image == nullptr) return 2;
  for (std::size_t i = 0; i < bytes; ++i) image[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
  std::vector<std::uint8_t> copy(image, image + bytes);

  std::printf("image %zu KB, directory %s, best of %d rounds\n", kb, directory.c_str(), kRounds);
  std::printf("%-6s %9s %9s %12s %7s %13s %12s\n", "store", "out (ms)", "in (ms)", "out+in (ms)",
              "GB/s", "cycle (ms)", "first (ms)");
  struct Store {
    const char* name;
    const char* mode;
  };
  double diskOutIn = 0;
  for (const Store& store : {Store{"XMS", "XMS"}, Store{"EMS", "EMS"}, Store{"disk", "DISK"}}) {
    Timing t;
    if (!TimeStore(shell, store.mode, t)) {
      std::printf("%-6s failed\n", store.name);
      return 1;
    }
    if (!std::equal(copy.begin(), copy.end(), image)) {
      std::printf("%-6s image changed\n", store.name);
      return 1;
    }
    if (std::string(store.mode) == "DISK") diskOutIn = t.outIn;
    std::printf("%-6s %9.3f %9.3f %12.3f %7.2f %13.3f %12.3f\n", store.name, t.out * 1e3,
                t.in * 1e3, t.outIn * 1e3, GBs(bytes, t.outIn), t.wholeCycle * 1e3,
                t.firstCycle * 1e3);
  }

  double dd = DdWriteRead(directory, kb, 20);
  if (dd > 0) {
    std::printf("dd bs=32k write+read: %.3f ms (%.2f GB/s); disk store reaches %.0f%% of it\n",
                dd * 1e3, GBs(bytes, dd), 100.0 * dd / diskOutIn);
  } else {
    std::printf("dd not available\n");
  }
  return 0;
}
