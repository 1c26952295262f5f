// The built program in tmux under what the world does to it: SIGTERM and
// SIGHUP at each stage of its work, children that leave the terminal in odd
// modes, a window shrunk to 20 x 10 in the middle of a form, and where the
// passwords it is given may go (the item and link files) and may not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "items/menu_item.hpp"
#include "links/link_item.hpp"
#include "support/records.hpp"
#include "support/tmux.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP};
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

// The pane's modes that a program may switch on and has to switch off again,
// and their values in a fresh pane.
constexpr const char* kPaneModes =
    "alternate_on=#{alternate_on} mouse_any_flag=#{mouse_any_flag} "
    "mouse_button_flag=#{mouse_button_flag} mouse_all_flag=#{mouse_all_flag} "
    "mouse_standard_flag=#{mouse_standard_flag} mouse_sgr_flag=#{mouse_sgr_flag} "
    "cursor_flag=#{cursor_flag} keypad_flag=#{keypad_flag} "
    "keypad_cursor_flag=#{keypad_cursor_flag} origin_flag=#{origin_flag} "
    "insert_flag=#{insert_flag}";
constexpr const char* kFreshPaneModes =
    "alternate_on=0 mouse_any_flag=0 mouse_button_flag=0 mouse_all_flag=0 "
    "mouse_standard_flag=0 mouse_sgr_flag=0 cursor_flag=1 keypad_flag=0 "
    "keypad_cursor_flag=0 origin_flag=0 insert_flag=0";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A process's /proc stat line; empty once it is gone. Read with read(2): a
// process that ends between the open and the read fails the read, which a
// stream would throw for.
std::string ProcStat(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[1024];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// A process's state letter from /proc ('T' once a stop has taken effect);
// '?' when it is gone.
char ProcessState(pid_t pid) {
  std::string stat = ProcStat(pid);
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

// True when no process has the id any more, or only its zombie is left
// (an orphan's zombie stays until a reaper that may not exist here).
bool ProcessGone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::string stat = ProcStat(pid);
  if (stat.empty()) return true;
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// An item for a host program (NAME.EXE), without parameters, pause or password.
std::string ItemRecord(const std::string& title, const std::string& program,
                       const std::string& path = "") {
  return RecordBytes(MakeItem({title, program, "EXE", path, "", "N", ""}));
}

std::string LinkRecord(const std::string& document) {
  LinkItem item{};
  item.DocumentName.assign(document);
  item.ProgramFileName.assign("ECHO.EXE");
  item.ProgramDirectory.assign("C:\\BIN");
  item.ProgramFullName.assign("C:\\BIN\\ECHO.EXE");
  return Bytes(item);
}

// A link file large enough that rewriting it takes a while, and the forms
// it may have after its first record's deletion was cut short: as before,
// with the record blanked in place, or without it.
struct LinkFileForms {
  std::string original, blanked, without;
  bool whole(const std::string& bytes) const {
    return bytes == original || bytes == blanked || bytes == without;
  }
};

LinkFileForms BigLinkFile() {
  constexpr int kRecords = 20000;
  LinkFileForms forms;
  forms.original.reserve(kRecords * sizeof(LinkItem));
  for (int i = 1; i <= kRecords; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "DOC%05d.TXT", i);
    forms.original += LinkRecord(name);
  }
  forms.blanked = BlankedLinkBytes(forms.original.substr(0, sizeof(LinkItem))) +
                  forms.original.substr(sizeof(LinkItem));
  forms.without = forms.original.substr(sizeof(LinkItem));
  return forms;
}

// Stops a process the moment it has made a file of a given name, so that a
// test can look at a short-lived state and end the process in it. The
// process is traced at its system calls from before the keys that start the
// work, and held at the return of the open that created the file: a watch on
// the directory wakes the test only after the file is there, and on a busy
// host the process may be done with the file by then.
class CreationTrap {
 public:
  CreationTrap(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {
    if (ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD) != 0) {
      error_ = errno;
      return;
    }
    attached_ = true;
    // From the stop that PTRACE_INTERRUPT makes on, every system call stops.
    int status = 0;
    if (ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) != 0 || !nextStop(5000, status)) {
      error_ = ESRCH;
      return;
    }
    ptrace(PTRACE_SYSCALL, pid_, nullptr, nullptr);
  }
  ~CreationTrap() {
    if (!attached_) return;
    int status = 0;
    if (ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) == 0 && nextStop(5000, status)) {
      detach(SignalOf(status));
    }
  }
  CreationTrap(const CreationTrap&) = delete;
  CreationTrap& operator=(const CreationTrap&) = delete;

  // Why the process could not be traced; empty when it is.
  std::string refusal() const {
    if (error_ == 0) return {};
    return std::string("cannot trace process ") + std::to_string(pid_) + ": " +
           std::strerror(error_) + (error_ == EPERM ? " (kernel.yama.ptrace_scope?)" : "");
  }

  // True once the process, stopped by SIGSTOP right after the open that made
  // the file, is seen stopped; false when it never made it in time.
  bool stopWhenCreated(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (attached_ && error_ == 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      int status = 0;
      if (left.count() <= 0 || !nextStop(static_cast<int>(left.count()), status)) return false;
      if (WSTOPSIG(status) == (SIGTRAP | 0x80) && madeTheFile()) {
        // Pending when the process leaves the call, once no longer traced.
        ::kill(pid_, SIGSTOP);
        detach(0);
        return WaitUntil([&] { return ProcessState(pid_) == 'T'; }, timeoutMs);
      }
      ptrace(PTRACE_SYSCALL, pid_, nullptr, SignalOf(status));
    }
    return false;
  }

 private:
  // The signal of a signal-delivery stop, passed on as it was sent; none for
  // the stops of system calls and of PTRACE_INTERRUPT.
  static int SignalOf(int status) {
    if ((status >> 16) != 0 || WSTOPSIG(status) == (SIGTRAP | 0x80)) return 0;
    return WSTOPSIG(status);
  }

  // Waits for the next stop of the process; false after the timeout or once
  // it is gone.
  bool nextStop(int timeoutMs, int& status) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      pid_t got = waitpid(pid_, &status, __WALL | WNOHANG);
      if (got == pid_ && WIFSTOPPED(status)) return true;
      if (got != 0) {
        attached_ = false;  // gone, or no longer traced
        return false;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  void detach(int signal) {
    ptrace(PTRACE_DETACH, pid_, nullptr, signal);
    attached_ = false;
  }

  // At a system call's entry, notes whether it creates a file of the name;
  // at its exit, whether that creation succeeded.
  bool madeTheFile() {
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) <= 0) return false;
    if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      bool made = creating_ && !info.exit.is_error;
      creating_ = false;
      return made;
    }
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) return false;
    std::uint64_t path = 0;
    std::uint64_t flags = 0;
    if (info.entry.nr == SYS_openat) {
      path = info.entry.args[1];
      flags = info.entry.args[2];
    }
#ifdef SYS_open
    if (info.entry.nr == SYS_open) {
      path = info.entry.args[0];
      flags = info.entry.args[1];
    }
#endif
    creating_ = path != 0 && (flags & O_CREAT) != 0 && fs::path(stringAt(path)).filename() == name_;
    return false;
  }

  // A path in the process's memory, read a page at a time: the page after
  // the string's end need not be mapped.
  std::string stringAt(std::uint64_t address) const {
    constexpr std::uint64_t kPage = 4096;
    std::string text;
    while (text.size() < kPage) {
      char buffer[kPage];
      std::size_t size = static_cast<std::size_t>(kPage - address % kPage);
      iovec local{buffer, size};
      iovec remote{reinterpret_cast<void*>(address), size};
      ssize_t n = process_vm_readv(pid_, &local, 1, &remote, 1, 0);
      if (n <= 0) return {};
      std::size_t length = strnlen(buffer, static_cast<std::size_t>(n));
      text.append(buffer, length);
      if (length < static_cast<std::size_t>(n)) return text;
      address += static_cast<std::uint64_t>(n);
    }
    return text;
  }

  pid_t pid_;
  std::string name_;
  int error_ = 0;
  bool attached_ = false;
  bool creating_ = false;
};

}  // namespace

class EndToEndRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux missing";
    // Short: the shell keeps at most 80 characters of its home directory.
    static int counter = 0;
    base = fs::temp_directory_path() /
           ("zelm-robust-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(base);
    home = base / "home";
    binary = fs::absolute(ZelmBinary()).string();
    resetHome();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  // A fresh home directory, and no notes left from an earlier start.
  void resetHome() {
    fs::remove_all(home);
    fs::create_directories(home);
    for (const char* note : {"pid", "stty.before", "stty.after", "stderr", "child.pid"}) {
      fs::remove(base / note);
    }
  }

  // Starts the shell in a tmux of its own. The terminal's settings are noted
  // just before and just after it, its process id goes to a file and its
  // standard error to another. It runs with umask 0, so that the owner-only
  // modes of its files are its own doing. ZELM_WRAPPER runs it under a tool.
  std::unique_ptr<TmuxSession> launch(const std::string& options,
                                      const std::string& environment = "") {
    std::string prefix = WrapperPrefix();
    std::string b = base.string();
    std::string command = "umask 000; stty -g > " + b + "/stty.before; " + environment +
                          " sh -c 'echo $$ > " + b + "/pid; exec " + prefix + binary +
                          " /P=" + home.string() + " " + options + "' 2> " + b +
                          "/stderr; s=$?; stty -g > " + b + "/stty.after; (exit $s)";
    return std::make_unique<TmuxSession>(command, b);
  }

  pid_t shellPid() {
    std::string text;
    WaitUntil(
        [&] {
          text = ReadFile(base / "pid");
          return !text.empty() && text.back() == '\n';
        },
        5000);
    return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
  }
  void signalShell(int sig) {
    pid_t pid = shellPid();
    ASSERT_GT(pid, 0);
    ::kill(pid, sig);
  }

  static std::string paneModes(TmuxSession& t) {
    std::string out = Output("tmux -L " + t.socket() + " display -p '" + kPaneModes + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // Names in the home directory that only a run, a deletion or a save in
  // progress may hold: swap files and temporary files.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home)) {
      std::string name = entry.path().filename().string();
      if (name.find('$') != std::string::npos) names.push_back(name);
    }
    return names;
  }

  static fs::perms modeOf(const fs::path& path) {
    std::error_code ec;
    return fs::status(path, ec).permissions() & fs::perms::all;
  }

  // After the shell has ended through `sig`: it died of that signal, the
  // terminal's settings and modes are as they were found, the shell's screen
  // is gone, what is typed is echoed, and no swap or temporary file is left.
  void expectTerminalGivenBack(TmuxSession& t, int sig) {
    EXPECT_EQ(t.waitExit(10000), 128 + sig);
    EXPECT_EQ(ReadFile(base / "stty.after"), ReadFile(base / "stty.before"));
    EXPECT_EQ(paneModes(t), kFreshPaneModes);
    std::string screen = t.screen();
    EXPECT_EQ(screen.find("\u2591"), std::string::npos) << screen;  // the desktop pattern
    EXPECT_EQ(screen.find("ZELMMENU"), std::string::npos) << screen;
    t.sendLiteral("echo typed-back");
    EXPECT_TRUE(t.waitFor("echo typed-back")) << t.screen();
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    // Nothing said, also under a checking tool, but the waiting sh's report.
    std::string said = ReadFile(base / "stderr");
    if (said == std::string(strsignal(sig)) + "\n") said.clear();
    EXPECT_EQ(said, "");
  }

  // From the no-item box at start to the item maker's empty form.
  static void openMakerFromStart(TmuxSession& t) {
    ASSERT_TRUE(t.waitFor("No Menu Item!")) << t.screen();
    t.sendKeys("Enter");
    ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
    t.sendKeys("s");
    ASSERT_TRUE(t.waitFor("ZELMMENU MENU MAKER")) << t.screen();
  }
  // From the linked-item list at start (/2) to the question before deleting.
  static void askToDeleteTheFirstLink(TmuxSession& t) {
    ASSERT_TRUE(t.waitFor("Run LINKED File")) << t.screen();
    ASSERT_TRUE(t.waitFor("DOC00001.TXT")) << t.screen();
    t.sendKeys("M-d");
    ASSERT_TRUE(t.waitFor("Should I Delete It?")) << t.screen();
  }
  static void typeFields(TmuxSession& t, const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
      t.sendLiteral(field);
      t.sendKeys("Tab");
    }
  }

  void putScript(const std::string& name, const std::string& body) {
    fs::path path = home / name;
    WriteFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
  }

  // Types the command that starts the shell as a job of the job-control
  // shell in `t`; its process id goes to the file as with launch().
  void startAsAJob(TmuxSession& t, const std::string& options = "") {
    t.sendLiteral("sh -c 'echo $$ > " + base.string() + "/pid; exec " + binary +
                  " /P=" + home.string() + " " + options + "'");
    t.sendKeys("Enter");
  }

  fs::path base;
  fs::path home;
  std::string binary;
};

// --- Signals at every stage ---------------------------------------------------

TEST_F(EndToEndRobustness, SignalsWhileTheItemListIsShown) {
  for (int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    resetHome();
    std::string record = ItemRecord("GAMES", "ECHO", "C:\\BIN");
    WriteFile(home / "GAMES.ZLM", record);
    auto t = launch("");
    ASSERT_TRUE(t->waitFor("RUN MENU")) << t->screen();
    ASSERT_TRUE(t->waitFor("GAMES")) << t->screen();
    signalShell(sig);
    expectTerminalGivenBack(*t, sig);
    EXPECT_EQ(ReadFile(home / "GAMES.ZLM"), record);
  }
}

TEST_F(EndToEndRobustness, InterruptAndQuitSignalsAtThePasswordPrompt) {
  // A half-typed password at the prompt; SIGINT and SIGQUIT come from outside,
  // since the terminal sends none in raw mode.
  for (int sig : {SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    resetHome();
    MenuItem item = ParseItem(ItemRecord("SECRET", "ECHO", "C:\\BIN"));
    item.Password.assign("opensesame");
    std::string record(reinterpret_cast<const char*>(&item), sizeof item);
    WriteFile(home / "SECRET.ZLM", record);
    auto t = launch("");
    ASSERT_TRUE(t->waitFor("SECRET")) << t->screen();
    t->sendKeys("Enter");
    ASSERT_TRUE(t->waitFor("Enter Password")) << t->screen();
    t->sendLiteral("opens");
    signalShell(sig);
    expectTerminalGivenBack(*t, sig);
    EXPECT_EQ(ReadFile(home / "SECRET.ZLM"), record);
  }
}

TEST_F(EndToEndRobustness, SignalsWhileAMessageBoxIsShown) {
  for (int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    resetHome();
    auto t = launch("");
    ASSERT_TRUE(t->waitFor("No Menu Item! Use the \"SETUP\" option.")) << t->screen();
    signalShell(sig);
    expectTerminalGivenBack(*t, sig);
    EXPECT_TRUE(fs::is_empty(home));
  }
}

TEST_F(EndToEndRobustness, SignalsWhileTheItemMakerIsOpen) {
  for (int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    resetHome();
    auto t = launch("");
    ASSERT_NO_FATAL_FAILURE(openMakerFromStart(*t));
    t->sendLiteral("half");
    ASSERT_TRUE(t->waitFor("HALF")) << t->screen();
    signalShell(sig);
    expectTerminalGivenBack(*t, sig);
    EXPECT_FALSE(fs::exists(home / "HALF.ZLM"));
  }
}

// The shell is stopped the moment it creates the file that the item goes to
// first, and ended there: the item is then either not saved or saved whole,
// and the pending file, which holds the password, is not left behind.
TEST_F(EndToEndRobustness, SignalsWhileTheMakerSavesAnItem) {
  for (int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    resetHome();
    auto t = launch("");
    ASSERT_NO_FATAL_FAILURE(openMakerFromStart(*t));
    typeFields(*t, {"saved", "echo", "exe", "c:\\bin", "", "n", "Pw-Of-Saved"});
    ASSERT_TRUE(t->waitFor("SAVED")) << t->screen();
    pid_t pid = shellPid();
    CreationTrap trap(pid, "ZLMITEM.$$$");
    ASSERT_EQ(trap.refusal(), "");
    t->sendKeys("F2");
    ASSERT_TRUE(trap.stopWhenCreated(5000));
    EXPECT_TRUE(fs::exists(home / "ZLMITEM.$$$"));
    EXPECT_EQ(modeOf(home / "ZLMITEM.$$$"), kOwnerOnly);
    ::kill(pid, sig);
    ::kill(pid, SIGCONT);
    expectTerminalGivenBack(*t, sig);
    if (fs::exists(home / "SAVED.ZLM")) {
      std::string bytes = ReadFile(home / "SAVED.ZLM");
      ASSERT_EQ(bytes.size(), sizeof(MenuItem));
      MenuItem item = ParseItem(bytes);
      EXPECT_EQ(item.Title.str(), "SAVED");
      EXPECT_EQ(item.ProgramFile.str(), "ECHO.EXE");
      EXPECT_EQ(item.Password.str(), "Pw-Of-Saved");
    }
  }
}

// A child runs while the shell's image is in the hidden swap file.
TEST_F(EndToEndRobustness, SignalsWhileAChildRunsSwappedToDisk) {
  for (int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    resetHome();
    putScript("sleeper", "echo $$ > " + (base / "child.pid").string() + "\nexec sleep 30\n");
    WriteFile(home / "SLEEPER.ZLM", ItemRecord("SLEEPER", "SLEEPER"));
    auto t = launch("/D");
    ASSERT_TRUE(t->waitFor("SLEEPER")) << t->screen();
    t->sendKeys("Enter");
    fs::path swapFile = home / "$$$MENU.ZL$";
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(base / "child.pid").size() > 1; }, 5000));
    ASSERT_TRUE(fs::exists(swapFile));
    EXPECT_EQ(modeOf(swapFile), kOwnerOnly);
    pid_t child = static_cast<pid_t>(std::stol(ReadFile(base / "child.pid")));
    signalShell(sig);
    expectTerminalGivenBack(*t, sig);
    EXPECT_FALSE(fs::exists(swapFile));
    // The child is told to end too: it must not go on with the terminal
    // after the shell has gone.
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(child); }, 3000));
    if (!ProcessGone(child)) ::kill(child, SIGKILL);
  }
}

// Ctrl+C typed while an item runs ends that program, as it would started from
// the user's own shell; the shell itself goes on with its list.
TEST_F(EndToEndRobustness, CtrlCDuringARunEndsTheProgramAndNotTheShell) {
  putScript("sleeper", "echo $$ > " + (base / "child.pid").string() + "\nexec sleep 30\n");
  WriteFile(home / "SLEEPER.ZLM", ItemRecord("SLEEPER", "SLEEPER"));
  auto t = launch("");
  ASSERT_TRUE(t->waitFor("SLEEPER")) << t->screen();
  t->sendKeys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(base / "child.pid").size() > 1; }, 5000));
  pid_t child = static_cast<pid_t>(std::stol(ReadFile(base / "child.pid")));
  t->sendKeys("C-c");
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(child); }, 3000));
  if (!ProcessGone(child)) ::kill(child, SIGKILL);
  ASSERT_TRUE(t->waitFor("RUN MENU")) << t->screen();
  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  EXPECT_FALSE(ProcessGone(shellPid()));
  // The Ctrl+C reached the program's own process group only: the sh around
  // the shell in this test saw none of it and reports Quit's status.
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
}

// The shell is stopped the moment the temporary file appears and ended in
// that state, or ended right after the deletion was confirmed. Either way the
// temporary file goes and the link file is whole.
TEST_F(EndToEndRobustness, SignalsDuringALinkDeletion) {
  const LinkFileForms forms = BigLinkFile();
  for (bool trapped : {true, false}) {
    for (int sig : kEndingSignals) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (trapped ? ", during the rewrite" : ", at once"));
      resetHome();
      fs::path link = home / "ZELMLINK.DBF";
      WriteFile(link, forms.original);
      auto t = launch("/2");
      ASSERT_NO_FATAL_FAILURE(askToDeleteTheFirstLink(*t));
      pid_t pid = shellPid();
      std::optional<CreationTrap> trap;
      if (trapped) {
        trap.emplace(pid, "MENUFILE.$$$");
        ASSERT_EQ(trap->refusal(), "");
      }
      t->sendKeys("y");
      if (trapped) {
        ASSERT_TRUE(trap->stopWhenCreated(5000));
        EXPECT_TRUE(fs::exists(home / "MENUFILE.$$$"));
        EXPECT_EQ(modeOf(home / "MENUFILE.$$$"), kOwnerOnly);
      }
      ::kill(pid, sig);
      ::kill(pid, SIGCONT);
      expectTerminalGivenBack(*t, sig);
      EXPECT_TRUE(forms.whole(ReadFile(link))) << ReadFile(link).size() << " bytes";
    }
  }
}

// The terminal goes away (its window is closed) while a child runs swapped
// and while a link deletion rewrites the link file: the shell ends, and
// leaves neither its swap file, nor the child, nor the temporary file.
TEST_F(EndToEndRobustness, ClosingTheTerminalLeavesNothingBehind) {
  resetHome();
  putScript("sleeper", "echo $$ > " + (base / "child.pid").string() + "\nexec sleep 30\n");
  WriteFile(home / "SLEEPER.ZLM", ItemRecord("SLEEPER", "SLEEPER"));
  auto t = launch("/D");
  ASSERT_TRUE(t->waitFor("SLEEPER")) << t->screen();
  t->sendKeys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(base / "child.pid").size() > 1; }, 5000));
  ASSERT_TRUE(fs::exists(home / "$$$MENU.ZL$"));
  pid_t shell = shellPid();
  pid_t child = static_cast<pid_t>(std::stol(ReadFile(base / "child.pid")));
  t.reset();
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(shell); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(child); }, 5000));
  if (!ProcessGone(child)) ::kill(child, SIGKILL);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});

  const LinkFileForms forms = BigLinkFile();
  resetHome();
  WriteFile(home / "ZELMLINK.DBF", forms.original);
  t = launch("/2");
  ASSERT_NO_FATAL_FAILURE(askToDeleteTheFirstLink(*t));
  shell = shellPid();
  CreationTrap trap(shell, "MENUFILE.$$$");
  ASSERT_EQ(trap.refusal(), "");
  t->sendKeys("y");
  ASSERT_TRUE(trap.stopWhenCreated(5000));
  EXPECT_TRUE(fs::exists(home / "MENUFILE.$$$"));
  t.reset();
  ::kill(shell, SIGCONT);
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(shell); }, 5000));
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  EXPECT_TRUE(forms.whole(ReadFile(home / "ZELMLINK.DBF")));
}

// --- Children that leave the terminal in odd modes --------------------------

TEST_F(EndToEndRobustness, AChildLeavingTheTerminalInOddModesGetsTheScreenBackWhole) {
  struct Case {
    const char* what;
    const char* command;
  };
  const Case cases[] = {
      {"raw mode", "stty raw -echo"},
      {"the alternate screen", "printf '\\033[?1049h'"},
      {"mouse reporting", "printf '\\033[?1000h\\033[?1006h'"},
      {"keypad modes and a hidden cursor", "printf '\\033[?1h\\033=\\033[?25l'"},
      {"insert mode", "printf '\\033[4h'"},
      {"line drawing as G1, shifted in", "printf '\\033)0\\016'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetHome();
    fs::path ran = base / "child.ran";
    fs::remove(ran);
    // It also writes over cells that stay blank in the list.
    putScript("dirty", std::string(c.command) + "\nprintf '\\033[1;1HLEFTOVER'\ntouch " +
                           ran.string() + "\n");
    WriteFile(home / "DIRTY.ZLM", ItemRecord("DIRTY", "DIRTY"));
    auto t = launch("");
    ASSERT_TRUE(t->waitFor("DIRTY")) << t->screen();
    std::string list = t->screen();
    std::string shellModes = paneModes(*t);
    t->sendKeys("Enter");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(ran); }, 5000));
    // Back from the child: the list again, every cell of it.
    std::string back;
    EXPECT_TRUE(WaitUntil(
        [&] {
          back = t->screen();
          return back == list;
        },
        5000))
        << "before:\n"
        << list << "\nafter:\n"
        << back;
    // The shell's own modes again: its screen, its mouse reports.
    EXPECT_EQ(paneModes(*t), shellModes);
    EXPECT_EQ(shellModes.find("alternate_on=1 mouse_any_flag=1"), 0u) << shellModes;
    t->sendKeys("Escape");
    EXPECT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
    t->sendKeys("q");
    EXPECT_EQ(t->waitExit(10000), 1);
    EXPECT_EQ(ReadFile(base / "stty.after"), ReadFile(base / "stty.before"));
    EXPECT_EQ(paneModes(*t), kFreshPaneModes);
  }
}

// A process that the program left behind writes while the shell shows its
// screen: the write is refused, and the next screen is whole.
TEST_F(EndToEndRobustness, OutputOfAProcessTheProgramLeftBehindStaysOffTheMenu) {
  fs::path go = base / "go";
  fs::path result = base / "result";
  fs::path started = base / "leaver.started";
  putScript("leaver", ": >" + started.string() + "\n(while [ ! -e " + go.string() +
                          " ]; do sleep 0.05; done\n"
                          " if printf 'STRAY\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n' 2>/dev/null;"
                          " then r=wrote; else r=refused; fi; echo $r >" +
                          result.string() + ") &\n");
  WriteFile(home / "LEAVER.ZLM", ItemRecord("LEAVER", "LEAVER"));
  auto t = launch("");
  ASSERT_TRUE(t->waitFor("LEAVER")) << t->screen();
  std::string list = t->screen();
  t->sendKeys("Enter");
  // The list as it was is the shell's screen again only once the program ran.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); }, 5000));
  std::string back;
  ASSERT_TRUE(WaitUntil(
      [&] {
        back = t->screen();
        return back == list;
      },
      5000))
      << back;
  WriteFile(go, "");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(result).size() > 0; }, 10000));
  EXPECT_EQ(ReadFile(result), "refused\n");
  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  std::string menu = t->screen();
  EXPECT_EQ(menu.find("STRAY"), std::string::npos) << menu;
  EXPECT_NE(menu.substr(0, menu.find('\n')).find("ZELMMENU"), std::string::npos) << menu;
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
}

// A job that a line in the DOS window puts in the background writes once the
// window asks for the next command: the write is refused, and the field stays
// empty.
TEST_F(EndToEndRobustness, OutputOfABackgroundJobStaysOutOfTheDosWindowsField) {
  fs::path go = base / "go";
  fs::path result = base / "result";
  putScript("bg",
            "(while [ ! -e " + go.string() +
                " ]; do sleep 0.05; done\n"
                " if printf BOO-FROM-BACKGROUND 2>/dev/null; then r=wrote; else r=refused; fi;"
                " echo $r >" +
                result.string() + ") &\n");
  auto t = launch("");
  ASSERT_TRUE(t->waitFor("No Menu Item!")) << t->screen();
  t->sendKeys("Enter");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  t->sendKeys("Right");
  t->sendKeys("w");
  ASSERT_TRUE(t->waitFor("Enter A DOS Command")) << t->screen();
  t->sendLiteral("./bg");
  t->sendKeys("Enter");
  ASSERT_TRUE(t->waitFor("Press any Key to Return to the DOS Window")) << t->screen();
  t->sendKeys("x");
  ASSERT_TRUE(t->waitFor("Enter A DOS Command")) << t->screen();
  WriteFile(go, "");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(result).size() > 0; }, 10000));
  EXPECT_EQ(ReadFile(result), "refused\n");
  std::string screen = t->screen();
  EXPECT_EQ(screen.find("BOO"), std::string::npos) << screen;
  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
}

// The user's prompt after Quit comes on the line below what the last program
// printed, as it would after the program alone.
TEST_F(EndToEndRobustness, AfterQuitThePromptComesBelowWhatTheLastProgramPrinted) {
  fs::path ran = base / "child.ran";
  putScript("lines", "printf 'LINE-ONE\\nLINE-TWO\\nLINE-THREE\\n'\ntouch " + ran.string() + "\n");
  WriteFile(home / "LINES.ZLM", ItemRecord("LINES", "LINES"));
  TmuxSession t(binary + " /P=" + home.string() + "; s=$?; printf AFTER-QUIT; (exit $s)",
                base.string());
  ASSERT_TRUE(t.waitFor("LINES")) << t.screen();
  std::string list = t.screen();
  t.sendKeys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(ran); }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return t.screen() == list; }, 5000)) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(10000), 1);
  ASSERT_TRUE(t.waitFor("AFTER-QUIT")) << t.screen();
  std::vector<std::string> rows;
  std::istringstream lines(t.screen());
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  auto rowOf = [&rows](const std::string& text) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_GE(rowOf("LINE-THREE"), 0) << t.screen();
  EXPECT_EQ(rowOf("AFTER-QUIT"), rowOf("LINE-THREE") + 1) << t.screen();
  EXPECT_EQ(rows[static_cast<std::size_t>(rowOf("AFTER-QUIT"))].rfind("AFTER-QUIT", 0), 0u)
      << t.screen();
}

// --- A resize in the middle of a form -----------------------------------------

TEST_F(EndToEndRobustness, ShrinkingTheWindowInTheMakerDropsOnlyTheKeysTypedUnseen) {
  auto t = launch("");
  ASSERT_NO_FATAL_FAILURE(openMakerFromStart(*t));
  t->sendLiteral("abc");
  ASSERT_TRUE(t->waitFor("ABC")) << t->screen();
  t->resize(20, 10);
  ASSERT_TRUE(t->waitFor("Need 80 x 25")) << t->screen();
  // Typed while only the notice shows: dropped, the field is as it was.
  std::uint64_t read = t->programReadCount();
  t->sendLiteral("xyz");
  t->sendKeys("Tab Tab F2");
  ASSERT_TRUE(t->waitInputTaken(read));
  t->resize(80, 25);
  ASSERT_TRUE(t->waitFor("ZELMMENU MENU MAKER")) << t->screen();
  EXPECT_TRUE(t->waitFor("ABC")) << t->screen();
  EXPECT_EQ(t->screen().find("ABCX"), std::string::npos) << t->screen();
  // Typed once it fits again: taken as usual.
  t->sendLiteral("defgh");
  typeFields(*t, {"", "echo", "exe", "c:\\bin", "shrunk", "n", "Pw-Shrunk"});
  EXPECT_TRUE(t->waitFor("ABCDEFGH")) << t->screen();
  EXPECT_TRUE(t->waitFor("shrunk")) << t->screen();
  t->sendKeys("F2");
  ASSERT_TRUE(t->waitFor("Will you Create Another Menu Item?")) << t->screen();
  t->sendKeys("n");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
  MenuItem item = ParseItem(ReadFile(home / "ABCDEFGH.ZLM"));
  EXPECT_EQ(item.Title.str(), "ABCDEFGH");
  EXPECT_EQ(item.ProgramName.str(), "ECHO");
  EXPECT_EQ(item.Extension.str(), "EXE");
  EXPECT_EQ(item.ProgramPath.str(), "C:\\BIN");
  EXPECT_EQ(item.Parameters.str(), "shrunk");
  EXPECT_EQ(item.PauseOnReturn.str(), "N");
  EXPECT_EQ(item.Password.str(), "Pw-Shrunk");
}

// --- Secrets ------------------------------------------------------------------

// An item and a link, each with a password, are made in their entry screens
// and run through the password prompt, with every byte the terminal receives
// recorded. The passwords then stand in the item file and the link file and
// nowhere else: not on the terminal, not on standard error, not in any other
// file of the test's directories or of the temporary directory. Both run
// swapped to disk, and the programs copy the swap file (whose image holds the
// current item) and note its mode.
TEST_F(EndToEndRobustness, PasswordsStayInTheirFilesAndThoseAreTheOwnersOnly) {
  const std::string itemPassword = "Qz7Wv9KpXj3";
  const std::string linkPassword = "Lk3Rt8YwNb";
  fs::path userHome = base / "user";
  fs::path tmp = base / "tmp";
  fs::create_directories(userHome);
  fs::create_directories(tmp);
  const fs::file_time_type started = fs::file_time_type::clock::now();
  fs::path log = base / "terminal.log";

  fs::path ran = base / "ran.log";
  std::string b = base.string();
  putScript("mark",
            "echo \"$@\" >> " + ran.string() +
                "\nfor f in '$$$MENU.ZL$' 'MENU$$$.ZL$'; do if [ -f \"$f\" ]; then cp \"$f\" " + b +
                "/swap-copy-$$; stat -c %a \"$f\" >> " + b + "/swap-modes; fi; done\n");
  auto t = launch("/D", "HOME=" + userHome.string() + " TMPDIR=" + tmp.string());
  Output("tmux -L " + t->socket() + " pipe-pane -o 'cat >> " + log.string() + "'");
  ASSERT_NO_FATAL_FAILURE(openMakerFromStart(*t));
  typeFields(*t, {"secret", "mark", "exe", "", "item-ran", "n", itemPassword});
  ASSERT_TRUE(t->waitFor("***********")) << t->screen();
  t->sendKeys("F2");
  ASSERT_TRUE(t->waitFor("Will you Create Another Menu Item?")) << t->screen();
  t->sendKeys("n");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  EXPECT_EQ(modeOf(home / "SECRET.ZLM"), kOwnerOnly);

  t->sendKeys("r");
  ASSERT_TRUE(t->waitFor("RUN MENU")) << t->screen();
  t->sendKeys("Enter");
  ASSERT_TRUE(t->waitFor("Enter Password")) << t->screen();
  t->sendLiteral(itemPassword);
  t->sendKeys("Enter");
  ASSERT_TRUE(t->waitFor("RUN MENU")) << t->screen();
  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();

  // Special Functions, Setup a LINK.
  t->sendKeys("Right");
  ASSERT_TRUE(t->waitFor("Setup   [a LINK]")) << t->screen();
  t->sendKeys("s");
  ASSERT_TRUE(t->waitFor("LINK UTILITY")) << t->screen();
  // The form moves on by itself from a filled field, such as the one-letter one.
  typeFields(*t, {"notes.txt", "", "mark.exe", "", ""});
  t->sendLiteral("n");
  t->sendLiteral(linkPassword);
  ASSERT_TRUE(t->waitFor("**********")) << t->screen();
  t->sendKeys("F2");
  ASSERT_TRUE(t->waitFor("Will you now Create Another LINK Item?")) << t->screen();
  t->sendKeys("n");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  EXPECT_EQ(modeOf(home / "ZELMLINK.DBF"), kOwnerOnly);

  // Special Functions, Run a LINKED File.
  t->sendKeys("Right");
  ASSERT_TRUE(t->waitFor("Run     [a LINKED File]")) << t->screen();
  t->sendKeys("r");
  ASSERT_TRUE(t->waitFor("NOTES.TXT")) << t->screen();
  t->sendKeys("Enter");
  ASSERT_TRUE(t->waitFor("Enter Password")) << t->screen();
  t->sendLiteral(linkPassword);
  t->sendKeys("Enter");
  ASSERT_TRUE(t->waitFor("Run LINKED File")) << t->screen();
  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
  Output("tmux -L " + t->socket() + " pipe-pane");

  // Both ran, and the recording did see the screens and the asterisks.
  EXPECT_NE(ReadFile(ran).find("item-ran"), std::string::npos) << ReadFile(ran);
  EXPECT_NE(ReadFile(ran).find("NOTES.TXT"), std::string::npos) << ReadFile(ran);
  EXPECT_EQ(ReadFile(base / "swap-modes"), "600\n600\n");
  std::string terminal = ReadFile(log);
  EXPECT_NE(terminal.find("Enter Password"), std::string::npos);
  EXPECT_NE(terminal.find("**********"), std::string::npos);
  for (const std::string& password : {itemPassword, linkPassword}) {
    SCOPED_TRACE(password);
    EXPECT_EQ(terminal.find(password), std::string::npos);
    EXPECT_EQ(ReadFile(base / "stderr").find(password), std::string::npos);
    EXPECT_NE(ReadFile(home / "SECRET.ZLM").find(itemPassword), std::string::npos);
    EXPECT_NE(ReadFile(home / "ZELMLINK.DBF").find(linkPassword), std::string::npos);
    std::vector<fs::path> holders;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      if (!entry.is_regular_file()) continue;
      if (entry.path() == home / "SECRET.ZLM" || entry.path() == home / "ZELMLINK.DBF") continue;
      if (ReadFile(entry.path()).find(password) != std::string::npos) {
        holders.push_back(entry.path());
      }
    }
    // Files that appeared in the temporary directory meanwhile.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
      if (!entry.is_regular_file(ec) || fs::last_write_time(entry.path(), ec) < started) continue;
      if (ReadFile(entry.path()).find(password) != std::string::npos) {
        holders.push_back(entry.path());
      }
    }
    EXPECT_EQ(holders, std::vector<fs::path>{});
  }
}

// --- The child job owns the terminal -----------------------------------------

namespace {

std::string PaneTty(TmuxSession& t) {
  std::string tty = Output("tmux -L " + t.socket() + " display -p '#{pane_tty}'");
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

// The pane's terminal settings as `stty -g` and `stty -a` give them.
std::string SttySaved(TmuxSession& t) {
  return Output("stty -g < " + PaneTty(t));
}
std::string SttyAll(TmuxSession& t) {
  return Output("stty -a < " + PaneTty(t));
}
bool HasFlag(const std::string& sttyAll, const std::string& flag) {
  std::istringstream words(sttyAll);
  std::string word;
  while (words >> word) {
    if (word == flag) return true;
  }
  return false;
}

// An interactive shell with job control, and without line editing, so that
// the terminal is cooked at its prompt.
constexpr const char* kJobControlShell = "PS1='$ ' bash --norc --noprofile --noediting -i";

}  // namespace

// Ctrl+C and Ctrl+\ while a program runs, directly and through the command
// processor: the program (a grandchild of the shell in the second case) gets
// them and ends, the shell goes on with its list.
TEST_F(EndToEndRobustness, InterruptAndQuitKeysReachTheRunningProgramOnly) {
  struct Key {
    const char* name;
    const char* hex;
  };
  for (const char* options : {"", "/N"}) {
    for (Key key : {Key{"Ctrl+C", "03"}, Key{"Ctrl+\\", "1c"}}) {
      SCOPED_TRACE(std::string(key.name) + " with options '" + options + "'");
      resetHome();
      putScript("sleeper", "echo $$ > " + (base / "child.pid").string() + "\nexec sleep 30\n");
      WriteFile(home / "SLEEPER.ZLM", ItemRecord("SLEEPER", "SLEEPER"));
      auto t = launch(options);
      ASSERT_TRUE(t->waitFor("SLEEPER")) << t->screen();
      t->sendKeys("Enter");
      ASSERT_TRUE(WaitUntil([&] { return ReadFile(base / "child.pid").size() > 1; }, 5000));
      pid_t child = static_cast<pid_t>(std::stol(ReadFile(base / "child.pid")));
      t->sendKeys(std::string("-H ") + key.hex);
      EXPECT_TRUE(WaitUntil([&] { return ProcessGone(child); }, 3000));
      if (!ProcessGone(child)) ::kill(child, SIGKILL);
      ASSERT_TRUE(t->waitFor("RUN MENU")) << t->screen();
      EXPECT_EQ(t->waitExit(300), -1) << "the shell ended";
      t->sendKeys("Escape");
      ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
      t->sendKeys("q");
      EXPECT_EQ(t->waitExit(10000), 1);
      EXPECT_EQ(ReadFile(base / "stty.after"), ReadFile(base / "stty.before"));
    }
  }
}

// Ctrl+\ or Ctrl+C, mixed with Ctrl+S, typed without pause while an item
// starts, runs and ends, again and again: no stage lets them reach the shell
// (or the sh that waits for it in the same process group), and the screen is
// never frozen by a stop of the terminal's output. Ctrl+C is also a key of
// the lists (it leaves one), so after that flood the shell may stand on any
// of its screens; it is ended by SIGTERM and must give the terminal back.
TEST_F(EndToEndRobustness, SignalKeysAroundManyRunsLeaveTheShellWorking) {
  for (const char* keys : {"1c 1c 13 1c", "03 13 03 03"}) {
    SCOPED_TRACE(keys);
    resetHome();
    putScript("quick", "exit 0\n");
    WriteFile(home / "QUICK.ZLM", ItemRecord("QUICK", "QUICK"));
    auto t = launch("");
    ASSERT_TRUE(t->waitFor("QUICK")) << t->screen();
    std::atomic<bool> running{true};
    std::thread flood([&] {
      while (running) {
        t->sendKeys(std::string("-H ") + keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
    });
    for (int i = 0; i < 60; ++i) {
      t->sendKeys("Enter");
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    running = false;
    flood.join();
    EXPECT_EQ(t->waitExit(500), -1) << "the shell ended";
    if (std::string(keys).find("1c") == 0) {
      // Every Enter of the flood the shell has not read yet is a run of its
      // own, with the screen cleared for it: the list shows only between them
      // until the last.
      ASSERT_TRUE(t->waitFor("RUN MENU", 60000)) << t->screen();
      t->sendKeys("Escape");
      // The Escape waits behind every Enter of the flood that the shell has
      // not read yet, each one a run: slow under a memory checker.
      ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu", 60000)) << t->screen();
      t->sendKeys("q");
      EXPECT_EQ(t->waitExit(10000), 1);
      EXPECT_EQ(ReadFile(base / "stty.after"), ReadFile(base / "stty.before"));
    } else {
      // Whatever it shows, it is drawn: the desktop pattern is on the screen.
      EXPECT_TRUE(t->waitFor("\u2591")) << t->screen();
      signalShell(SIGTERM);
      expectTerminalGivenBack(*t, SIGTERM);
    }
  }
}

// SIGTERM and SIGHUP while a program runs through the command processor: the
// program ends with the shell instead of living on as an orphan on the
// terminal, and nothing of the run is in TMPDIR.
TEST_F(EndToEndRobustness, SignalsDuringACommandProcessorRunLeaveNoOrphanAndNoFile) {
  fs::path tmp = base / "tmp";
  for (int sig : kEndingSignals) {
    SCOPED_TRACE(strsignal(sig));
    resetHome();
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    putScript("sleeper", "echo $$ > " + (base / "child.pid").string() + "\nexec sleep 30\n");
    WriteFile(home / "SLEEPER.ZLM", ItemRecord("SLEEPER", "SLEEPER"));
    auto t = launch("/N", "TMPDIR=" + tmp.string());
    ASSERT_TRUE(t->waitFor("SLEEPER")) << t->screen();
    t->sendKeys("Enter");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(base / "child.pid").size() > 1; }, 5000));
    pid_t child = static_cast<pid_t>(std::stol(ReadFile(base / "child.pid")));
    // The note of the line's directory has no name in TMPDIR.
    EXPECT_TRUE(fs::is_empty(tmp));
    signalShell(sig);
    expectTerminalGivenBack(*t, sig);
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(child); }, 3000));
    if (!ProcessGone(child)) ::kill(child, SIGKILL);
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

// A stop (SIGTSTP) under a job-control shell at the main menu and in the item
// maker's form: while stopped the terminal is as it was before the shell
// (settings, modes, the login shell's own screen); after `fg` the shell has
// it back in its modes, draws its whole screen again and takes keys.
TEST_F(EndToEndRobustness, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
  TmuxSession t(kJobControlShell, base.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("$")) << t.screen();
  std::string cooked = SttySaved(t);
  startAsAJob(t);
  ASSERT_TRUE(t.waitFor("No Menu Item!")) << t.screen();
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  pid_t pid = shellPid();
  ASSERT_GT(pid, 0);

  auto stopAndContinue = [&](const std::string& stage) {
    SCOPED_TRACE(stage);
    std::string before = t.screen();
    std::string shellModes = paneModes(t);
    ::kill(pid, SIGTSTP);
    ASSERT_TRUE(WaitUntil([&] { return ProcessState(pid) == 'T'; }, 3000));
    ASSERT_TRUE(t.waitFor("Stopped")) << t.screen();
    EXPECT_EQ(paneModes(t), kFreshPaneModes);
    EXPECT_EQ(SttySaved(t), cooked);
    EXPECT_EQ(t.screen().find("\u2591"), std::string::npos) << t.screen();
    t.sendLiteral("fg");
    t.sendKeys("Enter");
    std::string back;
    EXPECT_TRUE(WaitUntil(
        [&] {
          back = t.screen();
          return back == before;
        },
        5000))
        << "before:\n"
        << before << "\nafter:\n"
        << back;
    EXPECT_EQ(paneModes(t), shellModes);
    std::string all = SttyAll(t);
    for (const char* flag : {"-icanon", "-echo", "-isig", "-ixon"}) {
      EXPECT_TRUE(HasFlag(all, flag)) << flag << " in " << all;
    }
  };

  stopAndContinue("at the main menu");
  t.sendKeys("s");
  ASSERT_TRUE(t.waitFor("ZELMMENU MENU MAKER")) << t.screen();
  t.sendLiteral("half");
  ASSERT_TRUE(t.waitFor("HALF")) << t.screen();
  stopAndContinue("in the item maker");
  t.sendLiteral("way");
  EXPECT_TRUE(t.waitFor("HALFWAY")) << t.screen();
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); }, 5000));
}

// Ctrl+Z while a program runs, under a job-control shell: the program's job
// stops and the shell with it, so that the user's shell has the terminal;
// `fg` goes on with both, and the run ends as usual.
TEST_F(EndToEndRobustness, TheStopKeyInARunningProgramStopsTheShellWithIt) {
  putScript("napper", "echo $$ > " + (base / "child.pid").string() + "\nsleep 1\necho woke-up\n");
  MenuItem item = ParseItem(ItemRecord("NAPPER", "NAPPER"));
  item.PauseOnReturn.assign("Y");
  WriteFile(home / "NAPPER.ZLM", std::string(reinterpret_cast<const char*>(&item), sizeof item));
  TmuxSession t(kJobControlShell, base.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("$")) << t.screen();
  startAsAJob(t);
  ASSERT_TRUE(t.waitFor("NAPPER")) << t.screen();
  pid_t pid = shellPid();
  t.sendKeys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(base / "child.pid").size() > 1; }, 5000));
  pid_t child = static_cast<pid_t>(std::stol(ReadFile(base / "child.pid")));
  t.sendKeys("C-z");
  EXPECT_TRUE(
      WaitUntil([&] { return ProcessState(pid) == 'T' && ProcessState(child) == 'T'; }, 3000));
  ASSERT_TRUE(t.waitFor("Stopped")) << t.screen();
  t.sendLiteral("fg");
  t.sendKeys("Enter");
  EXPECT_TRUE(t.waitFor("woke-up")) << t.screen();
  ASSERT_TRUE(t.waitFor("Press any Key to Return to ZELMMENU")) << t.screen();
  t.sendKeys("Space");
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); }, 5000));
}
