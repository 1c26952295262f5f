// Drives the built program in a real terminal: a tmux server of its own,
// one 80 x 25 window, keys sent by name, the screen read back as text.
#pragma once

#include <cstdint>
#include <string>

class TmuxSession {
 public:
  // Starts `command` (run by sh in `directory`) in a fresh tmux server, with
  // the tests' own PATH (support/temp_dir.hpp).
  TmuxSession(const std::string& command, const std::string& directory, int cols = 80,
              int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  void sendKeys(const std::string& keys);  // tmux key names, blank separated
  void sendLiteral(const std::string& text);
  std::string screen();  // the visible pane, lines joined by '\n'
  // The same with the SGR sequences that give each cell its colours.
  std::string screenWithColours();
  // The pane's scrollback and the visible pane, oldest line first.
  std::string history();
  // Waits until the screen holds `text`; false after the timeout.
  bool waitFor(const std::string& text, int timeoutMs = 5000);
  // Waits for the program to end; returns its exit status, or -1.
  int waitExit(int timeoutMs = 5000);
  void resize(int cols, int rows);
  // Bytes that the program (the first child of the pane's shell) has read so
  // far, from /proc/PID/io; 0 when it cannot be told.
  std::uint64_t programReadCount();
  // Waits until the program has read more than `before` bytes and nothing
  // typed is left unread in the pane's terminal: the keys sent since
  // `before` was taken have reached it. False after the timeout.
  bool waitInputTaken(std::uint64_t before, int timeoutMs = 5000);
  std::string socket() const { return socket_; }

 private:
  std::string tmux(const std::string& args);
  std::string socket_;
  std::string statusFile_;
  bool started_ = false;
};

// ZELM_WRAPPER, the tool that the end-to-end tests run the program under
// (valgrind, say), with its program found along the tests' PATH and named by
// absolute path, then a blank; empty without one.
std::string WrapperPrefix();

// The program under test: ZELM_BIN, or build/zelm beside the tests.
std::string ZelmBinary();
