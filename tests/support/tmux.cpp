#include "support/tmux.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/temp_dir.hpp"

namespace {
std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}
}  // namespace

std::string WrapperPrefix() {
  const char* wrapper = std::getenv("ZELM_WRAPPER");
  if (wrapper == nullptr || *wrapper == '\0') return "";
  std::string words = wrapper;
  std::size_t blank = words.find(' ');
  std::string tool = words.substr(0, blank);
  std::string rest = blank == std::string::npos ? "" : words.substr(blank);
  if (tool.find('/') == std::string::npos) {
    std::string found = Run("command -v " + Quote(tool));
    while (!found.empty() && found.back() == '\n') found.pop_back();
    if (!found.empty()) tool = found;
  }
  return tool + rest + " ";
}

std::string ZelmBinary() {
  const char* bin = std::getenv("ZELM_BIN");
  return bin != nullptr ? bin : "build/zelm";
}

TmuxSession::TmuxSession(const std::string& command, const std::string& directory, int cols,
                         int rows) {
  static int counter = 0;
  socket_ = "zelm-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  statusFile_ = directory + "/.exit-status";
  std::remove(statusFile_.c_str());
  std::string script = "cd " + Quote(directory) + " && " + command + "; echo $? > " +
                       Quote(statusFile_) + "; sleep 30";
  std::string cmd = "tmux -L " + socket_ + " -f /dev/null new-session -d -x " +
                    std::to_string(cols) + " -y " + std::to_string(rows) +
                    " -e TERM=xterm-256color -e " + Quote(testsupport::OwnSearchPath()) + " " +
                    Quote("/bin/sh -c " + Quote(script)) + " 2>&1";
  Run(cmd);
  tmux("set-option -g status off");
  started_ = Run("tmux -L " + socket_ + " has-session 2>&1").empty();
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
}

std::string TmuxSession::tmux(const std::string& args) {
  return Run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxSession::sendKeys(const std::string& keys) {
  tmux("send-keys " + keys);
}
void TmuxSession::sendLiteral(const std::string& text) {
  tmux("send-keys -l " + Quote(text));
}
std::string TmuxSession::screen() {
  return tmux("capture-pane -p");
}
std::string TmuxSession::screenWithColours() {
  return tmux("capture-pane -p -e");
}
std::string TmuxSession::history() {
  return tmux("capture-pane -p -S -");
}
std::uint64_t TmuxSession::programReadCount() {
  std::string pane = tmux("display-message -p '#{pane_pid}'");
  std::ifstream children("/proc/" + std::to_string(std::atol(pane.c_str())) + "/task/" +
                         std::to_string(std::atol(pane.c_str())) + "/children");
  long pid = 0;
  if (!(children >> pid)) return 0;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  std::uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return 0;
}

bool TmuxSession::waitInputTaken(std::uint64_t before, int timeoutMs) {
  std::string tty = tmux("display-message -p '#{pane_tty}'");
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool taken = false;
  while (!taken && std::chrono::steady_clock::now() < end) {
    int unread = -1;
    taken = ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0 && programReadCount() > before;
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(fd);
  return taken;
}

void TmuxSession::resize(int cols, int rows) {
  tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

bool TmuxSession::waitFor(const std::string& text, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

int TmuxSession::waitExit(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(statusFile_);
    int status = -1;
    if (in >> status) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return -1;
}
