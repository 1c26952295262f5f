// Times the linked-item deletion on a link file of 10,000 records and the
// opening of the link list with 200 entries, on a scripted console over a real
// directory. Prints the figures; exits 1 when a limit is missed.
//
//   link_delete_bench [directory]   (default: a new directory under TMPDIR or /tmp)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "links/link_file.hpp"
#include "links/links.hpp"
#include "platform/machine/machine.hpp"
#include "platform/scripted_console.hpp"
#include "startup/shell.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRecords = 10000;
constexpr int kDeleteRuns = 15;
constexpr int kOpenRuns = 50;
constexpr double kDeleteLimitMs = 50.0;
constexpr double kOpenLimitMs = 10.0;

LinkItem Record(int i) {
  LinkItem item{};
  std::string name(1, 'D');
  name += std::to_string(i);
  name += ".TXT";
  item.DocumentName.assign(name);
  item.ProgramFileName.assign("WP.EXE");
  item.DocumentDirectory.assign("C:\\DOCS");
  item.ProgramFullName.assign("C:\\WP\\WP.EXE");
  return item;
}

void WriteLinkFile(const std::string& host, int records) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(records) * sizeof(LinkItem));
  for (int i = 1; i <= records; ++i) {
    LinkItem item = Record(i);
    bytes.append(reinterpret_cast<const char*>(&item), sizeof item);
  }
  std::ofstream(host, std::ios::binary) << bytes;
}

// Bytes this process has read and written through system calls so far.
struct IoBytes {
  long long read = 0, written = 0;
};
IoBytes ProcessIo() {
  IoBytes io;
  std::ifstream in("/proc/self/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value) {
    if (key == "rchar:") io.read = value;
    if (key == "wchar:") io.written = value;
  }
  return io;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
  double min = 0, median = 0, max = 0;
};
Figures Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  if (argc > 1) {
    root = argv[1];
    fs::create_directories(root);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelmbench-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      return 2;
    }
    root = tmpl;
  }

  ScriptedConsole console;
  MachineSettings settings;
  settings.drives['D'] = root;
  dos::Dos services(settings.drives, root + "/ZELM", root, {"PATH=/usr/bin:/bin"});
  Machine machine(console, settings, std::move(services), 9);
  Shell shell(machine);
  shell.HomeDirectory = shell.HomePrefix = shell.StartDirectory = "D:\\";
  machine.crt.fullScreen();
  const std::string linkHost = root + "/ZELMLINK.DBF";

  // Deletion of one record from the middle of 10,000.
  int reads = 0, writes = 0;
  machine.dos.fault = [&](dos::FaultOp op) {
    if (op == dos::FaultOp::kRead) ++reads;
    if (op == dos::FaultOp::kWrite) ++writes;
    return dos::Error::kOk;
  };
  std::vector<double> deleteMs;
  IoBytes firstRun{};
  bool correct = true;
  for (int run = 0; run < kDeleteRuns; ++run) {
    WriteLinkFile(linkHost, kRecords);
    reads = writes = 0;
    shell.LinkExitCommand = "DEL";
    console.pushText("Y");
    IoBytes before = ProcessIo();
    Clock::time_point start = Clock::now();
    LinkDeleter(shell, kRecords / 2);
    deleteMs.push_back(Ms(Clock::now() - start));
    IoBytes after = ProcessIo();
    if (run == 0) firstRun = {after.read - before.read, after.written - before.written};
    correct = correct && fs::file_size(linkHost) == (kRecords - 1) * sizeof(LinkItem);
  }
  machine.dos.fault = nullptr;

  // The runner's list of 200 entries: from the call to the first key it waits for.
  WriteLinkFile(linkHost, 200);
  std::vector<double> openMs;
  for (int run = 0; run < kOpenRuns; ++run) {
    Clock::time_point shown{};
    console.pushAction([&shown] { shown = Clock::now(); });
    console.pushKey(keys::kEsc);
    Clock::time_point start = Clock::now();
    LinkRunner(shell);
    openMs.push_back(Ms(shown - start));
  }

  Figures del = Summarise(deleteMs);
  Figures open = Summarise(openMs);
  double record = sizeof(LinkItem);
  std::printf("link file: %d records of %zu bytes in %s\n", kRecords, sizeof(LinkItem),
              root.c_str());
  std::printf("delete one record: min %.2f ms, median %.2f ms, max %.2f ms (%d runs)\n", del.min,
              del.median, del.max, kDeleteRuns);
  std::printf("  DOS read calls %d, write calls %d\n", reads, writes);
  std::printf("  bytes read %lld (%.2f records), written %lld (%.2f records)\n", firstRun.read,
              static_cast<double>(firstRun.read) / record, firstRun.written,
              static_cast<double>(firstRun.written) / record);
  std::printf("open the 200-entry list: min %.3f ms, median %.3f ms, max %.3f ms (%d runs)\n",
              open.min, open.median, open.max, kOpenRuns);
  std::printf("result %s\n", correct ? "correct" : "WRONG");

  if (argc <= 1) fs::remove_all(root);
  bool withinLimits = del.max <= kDeleteLimitMs && open.max <= kOpenLimitMs;
  return correct && withinLimits ? 0 : 1;
}
