#include "platform/host/cleanup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/cp437.hpp"

namespace cleanup {
namespace {

constexpr int kFileSlots = 8;
constexpr int kAttributeSlots = 8;
constexpr std::size_t kAttributeNameBytes = 32;
constexpr std::size_t kAttributeTextBytes = 16;
constexpr std::size_t kPathBytes = 4096;
constexpr std::size_t kRestoreBytes = 512;
constexpr std::size_t kEndNoteBytes = 2048;
// SIGPIPE: a reader of the PC's output that has gone ends it as it ends a
// host program, with the terminal given back first.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT, SIGPIPE};
// How long an ending shell waits for its child to end, in steps of 10 ms.
constexpr int kChildWaitSteps = 100;

// The attributes one file is to get back.
struct AttributeRestore {
  char path[kPathBytes];
  char name[kAttributeNameBytes];
  char text[kAttributeTextBytes];
  std::size_t textLength;
  mode_t permissions;
  bool onlyIfPresent;
};

// A signal handler can only reach fixed storage, so this one table is the
// process's own: filled by normal code, read by the handlers. Each entry is
// written first and switched on last, so a handler never sees half of one.
struct Storage {
  char paths[kFileSlots][kPathBytes];
  volatile sig_atomic_t pathUsed[kFileSlots];
  char restore[kRestoreBytes];
  std::size_t restoreLength;
  char reenter[kRestoreBytes];  // takes the terminal again after a stop
  std::size_t reenterLength;
  struct termios termiosRaw;
  volatile sig_atomic_t haveReenter;
  int terminalFd;
  struct termios termiosSaved;
  volatile sig_atomic_t haveTermios;
  volatile sig_atomic_t terminalArmed;
  volatile sig_atomic_t resized;
  volatile sig_atomic_t interruptsHeld;
  volatile sig_atomic_t installed;
  volatile sig_atomic_t child;  // the program being waited for (its group's id), or 0
  pid_t owner;                  // a forked child that has not yet run its program must not clean up
  int holdDepth;                // EndingSignalsHeld alive
  sigset_t maskBeforeHold;
  char endNotes[kEndNoteBytes];
  volatile sig_atomic_t endNotesLength;  // bytes of whole lines in endNotes
  AttributeRestore attributes[kAttributeSlots];
  volatile sig_atomic_t attributesUsed[kAttributeSlots];
};
Storage g_storage;

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Only async-signal-safe calls from here on.
// Also from outside the terminal's foreground group: when the process that
// started this one has died, the user's shell may have taken the terminal
// back already, and with SIGTTOU held the modes still go back instead of the
// change being refused (or the process stopped).
void RestoreTerminal() {
  if (!g_storage.terminalArmed) return;
  g_storage.terminalArmed = 0;
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  WriteAll(g_storage.terminalFd, g_storage.restore, g_storage.restoreLength);
  if (g_storage.haveTermios) tcsetattr(g_storage.terminalFd, TCSADRAIN, &g_storage.termiosSaved);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Only the shell's own process: a forked child that fails before its program
// runs leaves the lines to the shell.
void WriteEndNoteLines() {
  if (g_storage.installed && getpid() != g_storage.owner) return;
  std::size_t length = static_cast<std::size_t>(g_storage.endNotesLength);
  g_storage.endNotesLength = 0;
  WriteAll(STDERR_FILENO, g_storage.endNotes, length);
}

// Files first, then the directories they were in (a registered directory
// is one of the shell's private ones, emptied by the first pass).
void UnlinkFiles() {
  bool directory[kFileSlots] = {};
  for (int i = 0; i < kFileSlots; ++i) {
    if (!g_storage.pathUsed[i]) continue;
    directory[i] = unlink(g_storage.paths[i]) != 0 && errno == EISDIR;
    if (!directory[i]) g_storage.pathUsed[i] = 0;
  }
  for (int i = 0; i < kFileSlots; ++i) {
    if (!directory[i]) continue;
    g_storage.pathUsed[i] = 0;
    rmdir(g_storage.paths[i]);
  }
}

// The attribute word is written while the file is writable (the host asks
// that for a change of an extended attribute), then the bits come back.
void RestoreAttributes() {
  for (int i = 0; i < kAttributeSlots; ++i) {
    if (!g_storage.attributesUsed[i]) continue;
    g_storage.attributesUsed[i] = 0;
    const AttributeRestore& a = g_storage.attributes[i];
    chmod(a.path, a.permissions | S_IWUSR);
    if (!a.onlyIfPresent || getxattr(a.path, a.name, nullptr, 0) >= 0) {
      setxattr(a.path, a.name, a.text, a.textLength, 0);
    }
    chmod(a.path, a.permissions);
  }
}

// The child would otherwise keep the terminal after the shell has gone; a
// moment's wait lets it end and put the terminal back first.
void EndChild(int sig) {
  pid_t child = g_storage.child;
  if (child <= 0 || (sig != SIGTERM && sig != SIGHUP)) return;
  g_storage.child = 0;
  // The whole job: through a command processor the program is a grandchild.
  if (kill(-child, sig) != 0) kill(child, sig);
  for (int step = 0; step < kChildWaitSteps; ++step) {
    if (waitpid(child, nullptr, WNOHANG) != 0) return;  // ended, or not ours
    timespec tenMs{0, 10000000L};
    nanosleep(&tenMs, nullptr);
  }
}

void OnResize(int) {
  g_storage.resized = 1;
}

void OnEndingSignal(int sig) {
  if ((sig == SIGINT || sig == SIGQUIT) && g_storage.interruptsHeld) return;
  if (getpid() == g_storage.owner) {
    EndChild(sig);
    RestoreTerminal();
    RestoreAttributes();
    UnlinkFiles();
    WriteEndNoteLines();
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // Still blocked while the handler runs: it ends the process on return,
  // and a fault that is not raised again simply happens again.
  raise(sig);
}

// A stop gives the terminal back as at a child's run and stops the process;
// continued, it takes the terminal again and has the next flush draw the
// whole screen anew (noted as a resize: the size may have changed too). While
// a child runs, the stop is the child job's, and the wait passes it on.
void OnStop(int) {
  int savedErrno = errno;
  if (getpid() != g_storage.owner) return;
  pid_t child = g_storage.child;
  if (child > 0) {
    if (kill(-child, SIGTSTP) != 0) kill(child, SIGTSTP);
    errno = savedErrno;
    return;
  }
  bool hadTerminal = g_storage.terminalArmed && g_storage.haveReenter;
  RestoreTerminal();
  struct sigaction dfl {
  }, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here until SIGCONT
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &mine, nullptr);
  if (hadTerminal) {
    tcsetattr(g_storage.terminalFd, TCSANOW, &g_storage.termiosRaw);
    tcflow(g_storage.terminalFd, TCOON);
    WriteAll(g_storage.terminalFd, g_storage.reenter, g_storage.reenterLength);
    g_storage.terminalArmed = 1;
    g_storage.resized = 1;
  }
  errno = savedErrno;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  if (g_storage.holdDepth++ > 0) return;
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, &g_storage.maskBeforeHold);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  if (--g_storage.holdDepth > 0) return;
  pthread_sigmask(SIG_SETMASK, &g_storage.maskBeforeHold, nullptr);
}

int AddFile(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.size() >= kPathBytes) return -1;
  for (int i = 0; i < kFileSlots; ++i) {
    if (g_storage.pathUsed[i]) continue;
    std::memcpy(g_storage.paths[i], hostPath.data(), hostPath.size());
    g_storage.paths[i][hostPath.size()] = '\0';
    g_storage.pathUsed[i] = 1;
    return i;
  }
  return -1;
}

void RemoveFile(int slot) {
  if (slot >= 0 && slot < kFileSlots) g_storage.pathUsed[slot] = 0;
}

int AddAttributeRestore(std::string_view hostPath, unsigned permissions,
                        std::string_view attributeName, std::string_view attributeText,
                        bool onlyIfPresent) {
  if (hostPath.empty() || hostPath.size() >= kPathBytes ||
      attributeName.size() >= kAttributeNameBytes || attributeText.size() > kAttributeTextBytes) {
    return -1;
  }
  for (int i = 0; i < kAttributeSlots; ++i) {
    if (g_storage.attributesUsed[i]) continue;
    AttributeRestore& a = g_storage.attributes[i];
    std::memcpy(a.path, hostPath.data(), hostPath.size());
    a.path[hostPath.size()] = '\0';
    std::memcpy(a.name, attributeName.data(), attributeName.size());
    a.name[attributeName.size()] = '\0';
    std::memcpy(a.text, attributeText.data(), attributeText.size());
    a.textLength = attributeText.size();
    a.permissions = static_cast<mode_t>(permissions & 07777);
    a.onlyIfPresent = onlyIfPresent;
    g_storage.attributesUsed[i] = 1;
    return i;
  }
  return -1;
}

void RemoveAttributeRestore(int slot) {
  if (slot >= 0 && slot < kAttributeSlots) g_storage.attributesUsed[slot] = 0;
}

void RemoveAllFiles() {
  UnlinkFiles();
}

void InstallSignalHandlers() {
  // A forked process that calls this takes the cleanup over from its parent.
  if (g_storage.installed && g_storage.owner == getpid()) return;
  g_storage.installed = 1;
  g_storage.owner = getpid();
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnResize;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnEndingSignal;
  sa.sa_flags = 0;
  for (int sig : kEndingSignals) {
    // A signal ignored when the process started (nohup, a background job)
    // stays ignored.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  struct sigaction old {};
  if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
    sa.sa_handler = OnStop;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
  }
}

void SetTerminalRestore(int fd, std::string_view bytes, const void* termiosSaved) {
  g_storage.terminalArmed = 0;
  std::size_t n = bytes.size() < kRestoreBytes ? bytes.size() : kRestoreBytes;
  std::memcpy(g_storage.restore, bytes.data(), n);
  g_storage.restoreLength = n;
  g_storage.terminalFd = fd;
  g_storage.haveTermios = 0;
  if (termiosSaved != nullptr) {
    std::memcpy(&g_storage.termiosSaved, termiosSaved, sizeof(struct termios));
    g_storage.haveTermios = 1;
  }
  g_storage.terminalArmed = 1;
}

void SetTerminalReenter(std::string_view bytes, const void* termiosRaw) {
  g_storage.haveReenter = 0;
  std::size_t n = bytes.size() < kRestoreBytes ? bytes.size() : kRestoreBytes;
  std::memcpy(g_storage.reenter, bytes.data(), n);
  g_storage.reenterLength = n;
  std::memcpy(&g_storage.termiosRaw, termiosRaw, sizeof(struct termios));
  g_storage.haveReenter = 1;
}

void ClearTerminalRestore() {
  g_storage.terminalArmed = 0;
}

void SetChild(int pid) {
  g_storage.child = pid;
}

bool TakeResize() {
  if (!g_storage.resized) return false;
  g_storage.resized = 0;
  return true;
}

void SetInterruptsHeld(bool held) {
  g_storage.interruptsHeld = held ? 1 : 0;
}

void StopAsJob() {
  raise(SIGTSTP);
}

void AddEndNote(std::string_view dosLine) {
  std::string line;
  for (char c : dosLine) line += cp437::ToUtf8(static_cast<std::uint8_t>(c));
  std::size_t used = static_cast<std::size_t>(g_storage.endNotesLength);
  if (used + line.size() + 1 > kEndNoteBytes) return;
  std::memcpy(g_storage.endNotes + used, line.data(), line.size());
  g_storage.endNotes[used + line.size()] = '\n';
  g_storage.endNotesLength = static_cast<sig_atomic_t>(used + line.size() + 1);
}

void WriteEndNotes() {
  WriteEndNoteLines();
}

void FatalExit(int status) {
  RestoreTerminal();
  RestoreAttributes();
  UnlinkFiles();
  WriteEndNoteLines();
  _exit(status);
}

}  // namespace cleanup
