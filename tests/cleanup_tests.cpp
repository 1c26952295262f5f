/*
 * Checks that cleanup removes registered files and restores the terminal when a signal or a fatal
 * exit ends the process. The scenarios end their own process, so each runs in a forked child while
 * the test process stays alive to judge it. The fixture makes the directory, swap file and
 * pseudo-terminal before the fork, so both sides work on the same ones. The parent then looks at
 * the wait status, the files left on disk and the text that arrived at the terminal's master end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/host/cleanup.hpp"

namespace {

namespace fs = std::filesystem;

// Runs body in a child process (the cleanup table belongs to the process)
// and returns its wait status.
int InChild(const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    // SIGSEGV and SIGABRT dump core by default; the zero limit prevents that and, being set after
    // the fork, leaves the test process's own limit alone.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    body();
    // Reached only when body returns, so 99 marks a scenario that neither ended by a signal nor
    // chose its own status. _exit skips the exit handlers and stdio buffers copied from the test
    // process.
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Collects what was written to the terminal until it has been quiet for 50 ms. The fixture keeps
// the slave end open, so a plain read would block rather than report an end; nothing written gives
// an empty string.
std::string ReadAvailable(int fd) {
  std::string out;
  char buf[256];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

class CleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zelm-cleanup-" + std::to_string(getpid()));
    fs::create_directories(dir);
    swapFile = (dir / "SWAP.ZL$").string();
    std::ofstream(swapFile) << "image";
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave, &cooked), 0);
  }
  void TearDown() override {
    close(master);
    close(slave);
    fs::remove_all(dir);
  }
  // In the child: the shell's state while it runs, raw terminal and a swap file.
  void armAsTheShellDoes() {
    cleanup::InstallSignalHandlers();
    termios raw = cooked;
    // Raw mode clears ICANON and ECHO, the two flags terminalCooked looks at, so a later pass
    // proves that the saved settings were put back.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    cleanup::AddFile(swapFile);
    cleanup::SetTerminalRestore(slave, "<restore>", &cooked);
  }
  // Settings belong to the terminal, not to a process, so the parent sees here what the child left
  // behind.
  bool terminalCooked() {
    termios t{};
    tcgetattr(slave, &t);
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }

  fs::path dir;
  std::string swapFile;
  int master = -1;
  int slave = -1;
  termios cooked{};
};

TEST_F(CleanupTest, EndingSignalsRestoreRemoveAndStillEndTheProcess) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
    // The round before deleted the file, so each signal needs a new one.
    std::ofstream(swapFile) << "image";
    int status = InChild([&] {
      armAsTheShellDoes();
      raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_FALSE(fs::exists(swapFile)) << sig;
    // The exact match also shows that the restore text went out once, and reading it empties the
    // terminal for the next signal.
    EXPECT_EQ(ReadAvailable(master), "<restore>") << sig;
    EXPECT_TRUE(terminalCooked()) << sig;
  }
}

// A signal that comes while a file is being made and registered waits for
// the registration, then ends the process and takes the file along; holds
// nest, and only the outermost lets the signal through.
TEST_F(CleanupTest, AnEndingSignalWhileAFileIsMadeWaitsAndTakesTheFileAlong) {
  std::string made = (dir / "PENDING.$$$").string();
  std::string reached = (dir / "reached").string();
  int status = InChild([&] {
    cleanup::InstallSignalHandlers();
    {
      cleanup::EndingSignalsHeld held;
      raise(SIGTERM);
      std::ofstream(made) << "password";
      { cleanup::EndingSignalsHeld nested; }
      cleanup::AddFile(made);
      std::ofstream(reached) << "yes";
    }
    // Runs only if leaving the hold did not deliver the pending SIGTERM; the exit would then fail
    // the WIFSIGNALED check.
    _exit(0);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(fs::exists(reached));  // the signal waited for the registration
  EXPECT_FALSE(fs::exists(made));
}

TEST_F(CleanupTest, FatalExitRestoresAndRemovesThenExitsWithTheStatus) {
  int status = InChild([&] {
    armAsTheShellDoes();
    cleanup::FatalExit(3);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_FALSE(fs::exists(swapFile));
  EXPECT_EQ(ReadAvailable(master), "<restore>");
  EXPECT_TRUE(terminalCooked());
}

TEST_F(CleanupTest, ClearedRestoreAndRemovedFilesAreLeftAlone) {
  int status = InChild([&] {
    cleanup::InstallSignalHandlers();
    int slot = cleanup::AddFile(swapFile);
    cleanup::SetTerminalRestore(slave, "<restore>", nullptr);
    cleanup::RemoveFile(slot);  // the run ended normally and kept its file
    cleanup::ClearTerminalRestore();
    raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(fs::exists(swapFile));
  EXPECT_EQ(ReadAvailable(master), "");
}

TEST_F(CleanupTest, TableHasEightSlotsAndRefusesOverlongPaths) {
  int status = InChild([&] {
    int slots[8];
    for (int& s : slots) s = cleanup::AddFile(swapFile);
    bool ok = cleanup::AddFile(swapFile) == -1;  // full
    cleanup::RemoveFile(slots[3]);
    ok = ok && cleanup::AddFile(swapFile) == slots[3];
    cleanup::RemoveFile(slots[0]);
    // Slot 0 was freed just before, so these two refusals come from the paths and not from a full
    // table.
    ok = ok && cleanup::AddFile(std::string(5000, 'a')) == -1 && cleanup::AddFile("") == -1;
    _exit(ok ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CleanupTest, InterruptsWhileAChildHasTheTerminalAreOnlyNoted) {
  int status = InChild([&] {
    armAsTheShellDoes();
    cleanup::SetInterruptsHeld(true);
    raise(SIGINT);
    raise(SIGQUIT);
    // Status 1 reports that a held interrupt already ran the cleanup.
    if (!fs::exists(swapFile)) _exit(1);
    cleanup::SetInterruptsHeld(false);
    raise(SIGINT);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_FALSE(fs::exists(swapFile));
}

TEST_F(CleanupTest, AForkedChildThatInstallsTakesTheCleanupOver) {
  int status = InChild([&] {
    cleanup::InstallSignalHandlers();  // the parent, for instance a test process
    pid_t child = fork();
    if (child == 0) {
      armAsTheShellDoes();
      raise(SIGTERM);
    }
    int inner = 0;
    waitpid(child, &inner, 0);
    _exit(WIFSIGNALED(inner) && !fs::exists(swapFile) ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A child that needs a moment to end (a program putting the terminal back)
// gets the signal that ends the shell, and the shell ends only after it.
TEST_F(CleanupTest, TheRunningChildGetsTheEndingSignalAndIsWaitedFor) {
  std::string ready = (dir / "ready").string();
  std::string ended = (dir / "ended").string();
  for (int sig : {SIGTERM, SIGHUP}) {
    // A ready file from the previous round would let the signal go out before the new child has
    // set its trap.
    fs::remove(ready);
    fs::remove(ended);
    int status = InChild([&] {
      armAsTheShellDoes();
      pid_t child = fork();
      if (child == 0) {
        // The process id is written after the trap is set, so a readable id means the child can
        // take the signal. The trap waits 0.2 s before making the ended file, so a shell that did
        // not wait would be gone before the file exists. The loop sleeps briefly because sh runs a
        // trap only once its current command finishes.
        std::string script = "trap 'sleep 0.2; : > " + ended + "; exit 0' TERM HUP; echo $$ > " +
                             ready + "; while :; do sleep 0.05; done";
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      cleanup::SetChild(child);
      // The redirection creates the file before echo fills it, so the wait is for a readable
      // number, not for the file.
      for (pid_t written = 0; !(std::ifstream(ready) >> written);) usleep(5000);
      raise(sig);
    });
    // One left running would keep the test's output open.
    pid_t child = 0;
    std::ifstream(ready) >> child;
    if (child > 0 && kill(child, 0) == 0) kill(child, SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(fs::exists(ended)) << sig;
    EXPECT_FALSE(fs::exists(swapFile)) << sig;
  }
}

TEST_F(CleanupTest, ResizeIsRecordedOnce) {
  int status = InChild([&] {
    cleanup::InstallSignalHandlers();
    bool ok = !cleanup::TakeResize();
    raise(SIGWINCH);
    // The first call reports the resize and clears it, so the second finds none.
    ok = ok && cleanup::TakeResize() && !cleanup::TakeResize();
    _exit(ok ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CleanupTest, SignalIgnoredAtStartStaysIgnored) {
  int status = InChild([&] {
    // Must come before the handlers are installed, since the disposition found at that moment is
    // what has to be kept.
    signal(SIGHUP, SIG_IGN);  // as under nohup
    armAsTheShellDoes();
    raise(SIGHUP);
    _exit(fs::exists(swapFile) ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
