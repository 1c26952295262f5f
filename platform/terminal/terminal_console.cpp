#include "platform/terminal/terminal_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/cleanup.hpp"
#include "platform/host/host_clock.hpp"

struct TerminalConsole::Saved {
  termios cooked{};  // as the terminal was found; given back on stop and to children
  termios raw{};
};

namespace {

// Keys held at most; a BIOS buffer is far smaller, so only a paste hits it.
constexpr std::size_t kMaxQueuedKeys = 256;
// Rows scrolled off the top kept at most for the scrollback: more than a
// terminal keeps by default.
constexpr std::size_t kMaxScrolledRows = 10000;
// Names in TERM of terminals that speak xterm's mouse and keyboard protocols.
constexpr std::string_view kXtermFamilies[] = {"xterm", "screen",    "tmux", "rxvt",
                                               "kitty", "alacritty", "foot", "vte"};
// A mode of the terminal as the console wants it: the bytes that set it and
// the bytes that undo exactly that. A reset to the terminal's default (what a
// child may have left on) has nothing to undo.
struct TerminalMode {
  std::string_view set;
  std::string_view reset;
  bool xtermOnly = false;
};

// Entered in this order and left in the opposite one. The alternate screen
// comes first: it saves the cursor where the child left it, which leaving it
// brings back for the user's prompt.
constexpr TerminalMode kModes[] = {
    // Colours reset on both screens: the normal screen's saved cursor would
    // otherwise bring back the colours in use when the alternate one was entered.
    {"\x1B[?1049h", "\x1B[?1049l\x1B[0m"},
    {"", "\x1B[0m\x1B[?25h"},  // the renderer sets colours and hides the cursor
    {"\x1B[?1036s\x1B[?1036h", "\x1B[?1036r", true},  // metaSendsEscape: Alt+letter as ESC letter
    {"\x1B[>4;1m", "\x1B[>4m", true},                 // modifyOtherKeys: Ctrl+Enter as CSI 27;5;13~
    {"\x1B[>1u", "\x1B[<u", true},                    // kitty's flags, pushed: disambiguated keys
    {"\x1B[?1000h", "\x1B[?1000l", true},             // mouse: buttons,
    {"\x1B[?1002h", "\x1B[?1002l", true},             // drags,
    {"\x1B[?1003h", "\x1B[?1003l", true},             // all motion,
    {"\x1B[?1006h", "\x1B[?1006l", true},             // in the SGR report form
    // Left behind by a child that did not clean up. The scrolling region and
    // origin mode home the cursor as they are reset, so it is saved around
    // them.
    {"\0337\x1B[r\x1B[?6l\0338", ""},  // ESC 7 and ESC 8 save and restore the cursor
    {"\x1B(B\x1B)B\x0F", ""},          // ASCII in G0 and G1, and G0 shifted in
    {"\x1B[4l", ""},                   // replace, not insert
    {"\x1B[?1l\x1B>", ""},             // normal cursor keys and keypad
};
constexpr std::size_t kAlternateScreen = 0;

termios MakeRaw(termios t) {
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Without ISIG, Ctrl+C arrives as a byte and becomes Ctrl+Break.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  // A process that a child left behind stops, or fails, when it writes to the
  // terminal while the shell draws on it.
  t.c_lflag |= TOSTOP;
  t.c_cc[VMIN] = 0;  // a read returns what is there, never waits: poll waits
  t.c_cc[VTIME] = 0;
  return t;
}

void SleepMs(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool IsXtermCompatible(std::string_view term) {
  return std::any_of(std::begin(kXtermFamilies), std::end(kXtermFamilies),
                     [term](std::string_view family) { return term.find(family) != term.npos; });
}

bool CanDrawScreen(const char* term, const TerminalCapabilities& caps) {
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return !caps.known || caps.addressesCursor;
}

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  std::string_view locale = "C";
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view named = locale.substr(dot + 1);
  named = named.substr(0, named.find('@'));  // a modifier follows the codeset
  std::string codeset;
  for (char c : named) {
    if (c != '-') codeset += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return codeset == "utf8";
}

TerminalOptions TerminalOptionsFromEnvironment(bool monochrome, const TerminalCapabilities& caps) {
  TerminalOptions options;
  options.monochrome = monochrome;
  if (!LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))) {
    options.charset = AlternateCharset(caps.acsc, caps.smacs, caps.rmacs, caps.enacs);
  }
  const char* term = std::getenv("TERM");
  options.xterm = term != nullptr && IsXtermCompatible(term);
  const char* delay = std::getenv("ESCDELAY");
  if (delay != nullptr && *delay != '\0') {
    char* end = nullptr;
    long ms = std::strtol(delay, &end, 10);
    if (*end == '\0' && ms >= 0)
      options.escapeDelayMs = static_cast<int>(std::clamp(ms, 1L, 2000L));
  }
  return options;
}

TerminalModes ModesFor(const TerminalOptions& options) {
  TerminalModes m;
  m.altScreen = kModes[kAlternateScreen].set;
  m.normalScreen = kModes[kAlternateScreen].reset;
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    if (kModes[i].xtermOnly && !options.xterm) continue;
    if (i != kAlternateScreen) m.enter += kModes[i].set;
    m.leave.insert(0, kModes[i].reset);
  }
  return m;
}

TerminalConsole::TerminalConsole(int inFd, int outFd, const TerminalOptions& options)
    : inFd_(inFd),
      outFd_(outFd),
      options_(options),
      saved_(std::make_unique<Saved>()),
      renderer_(options.monochrome, options.charset) {
  video_.clear();
}

TerminalConsole::~TerminalConsole() {
  stop();
}

bool TerminalConsole::start(std::string& error) {
  if (started_) return true;
  if (tcgetattr(inFd_, &saved_->cooked) != 0) {
    error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return false;
  }
  saved_->raw = MakeRaw(saved_->cooked);
  cleanup::InstallSignalHandlers();
  if (!enterModes(error)) return false;
  started_ = true;
  return true;
}

void TerminalConsole::stop() {
  if (!started_) return;
  if (!suspended_) {
    // Leaving from the alternate screen puts the cursor back where it was
    // before the shell took the screen, below what a child left.
    takeScreenBack();
    if (keepScreen_) flush();
    // The text goes out while output is still raw, exactly as made.
    std::string text;
    if (keepText_) {
      for (const std::string& row : scrolledRows_) text += RowAsText(row, options_.charset.utf8);
      text += ScreenAsText(video_, options_.charset.utf8);
    }
    scrolledRows_.clear();
    leaveModes(text);
    if (keepScreen_) drawOnNormalScreen();
  }
  cleanup::SetInterruptsHeld(false);
  started_ = suspended_ = false;
}

bool TerminalConsole::enterModes(std::string& error) {
  modes_ = ModesFor(options_);
  // Armed before the first mode is set, so a signal at any point restores.
  cleanup::SetTerminalRestore(outFd_, modes_.leave, &saved_->cooked);
  // At once, not after the output has drained: a Ctrl+S typed while the
  // terminal was cooked (around a child's run) may have stopped the output,
  // and it would never drain.
  if (tcsetattr(inFd_, TCSANOW, &saved_->raw) != 0) {
    cleanup::ClearTerminalRestore();
    error = std::string("cannot set the terminal's raw mode: ") + std::strerror(errno);
    return false;
  }
  // Such a stop is undone: without flow control no Ctrl+Q could undo it.
  tcflow(outFd_, TCOON);
  cleanup::SetTerminalReenter(modes_.altScreen + modes_.enter, &saved_->raw);
  if (!childScreen_) writeAll(modes_.altScreen);
  writeAll(modes_.enter);
  writeAll(options_.charset.enable);
  mouse_.present = options_.xterm;
  mouse_.buttons = 0;
  renderer_.invalidate();
  resizePending_ = true;
  lastInputMs_ = nowMs();
  return true;
}

void TerminalConsole::leaveModes(std::string_view normalScreenText) {
  writeAll(modes_.leave);
  writeAll(normalScreenText);
  tcsetattr(inFd_, TCSADRAIN, &saved_->cooked);
  cleanup::ClearTerminalRestore();
}

void TerminalConsole::updateSize() {
  winsize ws{};
  if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size_ = TerminalSize{ws.ws_row, ws.ws_col};
  } else {
    size_ = TerminalSize{};  // no size known: take the screen as fitting
  }
}

namespace {
// More changed cells than this after a child means the shell is drawing a
// screen of its own, not a prompt over the child's output.
constexpr int kChildScreenCells = 400;

int ChangedCells(const VideoMemory& video, const decltype(VideoMemory::cells)& before) {
  int changed = 0;
  for (int r = 0; r < kMaxScreenRows; ++r) {
    for (int c = 0; c < kScreenCols; ++c) changed += video.cells[r][c] == before[r][c] ? 0 : 1;
  }
  return changed;
}
}  // namespace

void TerminalConsole::takeScreenBack() {
  if (!childScreen_) return;
  childScreen_ = false;
  if (childScreenCovered_) writeAll(modes_.normalScreen);
  childScreenCovered_ = false;
  // The terminal saves the cursor, colours included, as it enters the
  // alternate screen and brings them back when the shell leaves. So the
  // colours are reset first, and a prompt drawn over the child's output gets
  // a line of its own below, where the user's next prompt will go.
  std::string reset = "\x1B[0m";
  if (drewOnChildScreen_) reset += "\r\n";
  drewOnChildScreen_ = false;
  writeAll(reset);
  writeAll(modes_.altScreen);
  renderer_.invalidate();
}

void TerminalConsole::videoModeSet() {
  if (started_ && !suspended_) takeScreenBack();
  // A new screen is drawn whole: what reached the terminal behind the
  // shell's back (a writer the terminal did not stop) goes with it.
  renderer_.invalidate();
  // The pointer stays where it is on the terminal; only its cell changes
  // with the mode's width, and that is no move of the mouse.
  if (pointerKnown_) {
    placePointer();
  } else {
    mouse_.col = std::min(mouse_.col, video_.columns());
  }
}

void TerminalConsole::placePointer() {
  int width = kScreenCols / video_.columns();
  mouse_.col = std::clamp((pointerTermCol_ - 1) / width + 1, 1, video_.columns());
}

void TerminalConsole::flush() {
  if (!started_ || suspended_) return;
  if (cleanup::TakeResize()) resizePending_ = true;
  if (childScreen_ && resizePending_) resizeOverChildScreen();
  if (childScreen_ && ChangedCells(video_, childBaseline_) > kChildScreenCells) takeScreenBack();
  if (childScreen_ && !drewOnChildScreen_) {
    drewOnChildScreen_ = ChangedCells(video_, childBaseline_) > 0;
    // Until the shell draws over the child's output, the cursor stays where
    // the child left it, so that the alternate screen saves it there and the
    // user's prompt after Quit comes below that output.
    if (!drewOnChildScreen_ && !childScreenCovered_) return;
  }
  if (resizePending_) {
    // A terminal may have reflowed or cut what it showed: draw it all anew.
    resizePending_ = false;
    updateSize();
    renderer_.invalidate();
  }
  pointerMoved_ = false;
  out_.clear();
  if (textShown_) {
    renderer_.renderText(text_, size_, out_);
  } else if (pointerKnown_) {
    renderer_.render(video_, mouse_, size_, out_);
  } else {
    // Until the terminal has reported the pointer, its cursor would stand at
    // a place the user never pointed to: it is not drawn yet.
    MouseState unseen = mouse_;
    unseen.showLevel = -1;
    renderer_.render(video_, unseen, size_, out_);
  }
  writeAll(out_);
}

// The terminal keeps the child's output through a resize (reflowing it as it
// does): the prompt over it is drawn again where it stands, and the size
// notice, when the terminal is too small, goes on the alternate screen so
// that the output is still there once the terminal fits again.
void TerminalConsole::resizeOverChildScreen() {
  resizePending_ = false;
  updateSize();
  if (tooSmall()) {
    if (!childScreenCovered_) writeAll(modes_.altScreen);
    childScreenCovered_ = true;
    renderer_.invalidate();
    return;
  }
  if (childScreenCovered_) writeAll(modes_.normalScreen);
  childScreenCovered_ = false;
  VideoMemory underPrompt = video_;
  underPrompt.cells = childBaseline_;
  renderer_.adopt(underPrompt);
}

void TerminalConsole::writeAll(std::string_view bytes) {
  // A stop in the middle of a sequence would cut it; it waits until the
  // bytes are out.
  sigset_t stop, old;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &stop, &old);
  while (!bytes.empty()) {
    ssize_t n = write(outFd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{outFd_, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      break;  // the terminal is gone; input will tell
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int TerminalConsole::escapeWaitMs() {
  std::uint64_t elapsed = nowMs() - lastInputMs_;
  auto delay = static_cast<std::uint64_t>(options_.escapeDelayMs);
  return elapsed >= delay ? 0 : static_cast<int>(delay - elapsed);
}

bool TerminalConsole::tooSmall() const {
  // The text screen takes the device's size, whatever it is.
  return !textShown_ && (size_.rows < video_.rows || size_.cols < kScreenCols);
}

void TerminalConsole::showTextScreen(bool on) {
  textShown_ = on;
  renderer_.invalidate();
}

TextScreenSize TerminalConsole::deviceSize() {
  if (cleanup::TakeResize()) resizePending_ = true;
  if (resizePending_) updateSize();
  toldSize_ = TextScreenSize{size_.rows, size_.cols};
  return toldSize_;
}

void TerminalConsole::decode(bool timedOut) {
  InputEvent event;
  for (;;) {
    DecodeResult r = decoder_.next(event, timedOut);
    if (r == DecodeResult::kNeedMore) return;
    if (r != DecodeResult::kAccepted) continue;
    // Only the size notice shows: the user cannot see what a key or a click
    // would do, so it does nothing; Ctrl+C, as the notice says, ends the
    // shell as Quit does.
    if (tooSmall()) {
      if (event.kind == InputEvent::Kind::kKey && event.key == keys::kCtrlBreak) {
        cleanup::FatalExit(1);
      }
      continue;
    }
    if (event.kind == InputEvent::Kind::kKey) {
      // Only the text screen can show a character beyond code page 437.
      if (event.key == keys::kUnicode && !textShown_) continue;
      if (keys_.size() < kMaxQueuedKeys) keys_.push_back(QueuedKey{event.key, event.text});
    } else if (event.kind == InputEvent::Kind::kMouse) {
      applyMouse(event.mouse);
    }
  }
}

void TerminalConsole::readAvailable() {
  char buf[512];
  for (int round = 0; round < 64; ++round) {
    std::size_t room = std::min(sizeof buf, decoder_.space());
    ssize_t n = read(inFd_, buf, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) inputClosed_ = true;
      return;
    }
    if (n == 0) {
      // Raw mode reads never wait, so nothing on the first read after poll
      // reported input means the end of the input: the terminal hung up.
      if (round == 0) inputClosed_ = true;
      return;
    }
    lastInputMs_ = nowMs();
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    decode(false);
    if (static_cast<std::size_t>(n) < room) return;
  }
}

void TerminalConsole::pump(int timeout_ms) {
  int wait = timeout_ms;
  if (decoder_.pending() > 0) {
    int escape = escapeWaitMs();
    wait = wait < 0 ? escape : std::min(wait, escape);
  }
  if (inputClosed_) {
    SleepMs(wait);
  } else {
    // SIGWINCH (and SIGTSTP, whose continuation asks for a redraw the same
    // way) is blocked from the check to the wait and let in only inside
    // ppoll, so a resize can never slip in between and go unnoticed.
    sigset_t winch, old;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigaddset(&winch, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &winch, &old);
    if (cleanup::TakeResize()) {
      resizePending_ = true;
      wait = 0;
    }
    // Input is judged by the size the terminal has now, not at the last draw.
    if (resizePending_) updateSize();
    pollfd p{inFd_, POLLIN, 0};
    timespec ts{wait / 1000, static_cast<long>(wait % 1000) * 1000000L};
    int n = ppoll(&p, 1, wait < 0 ? nullptr : &ts, &old);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (cleanup::TakeResize()) {
      resizePending_ = true;
      updateSize();
    }
    if (n > 0 && (p.revents & POLLIN)) {
      readAvailable();
    } else if (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      inputClosed_ = true;
    }
  }
  if (decoder_.pending() > 0 && escapeWaitMs() == 0) decode(true);
}

void TerminalConsole::applyMouse(const MouseEvent& event) {
  if (!mouse_.present) return;
  pointerKnown_ = true;
  int row = std::clamp(event.row, 1, std::clamp(video_.rows, 1, kMaxScreenRows));
  int oldCol = mouse_.col;
  pointerTermCol_ = event.col;
  placePointer();
  if (row != mouse_.row || mouse_.col != oldCol) pointerMoved_ = true;
  mouse_.row = row;
  switch (event.action) {
    case MouseAction::kMove:
      break;
    case MouseAction::kPress:
      mouse_.buttons |= static_cast<std::uint8_t>(1u << event.button);
      ++mouse_.presses[static_cast<std::size_t>(event.button)];
      break;
    case MouseAction::kRelease:
      for (int b = 0; b < 3; ++b) {
        bool released = (event.button < 0 || event.button == b) && (mouse_.buttons & (1u << b));
        if (!released) continue;
        ++mouse_.releases[static_cast<std::size_t>(b)];
        mouse_.buttons &= static_cast<std::uint8_t>(~(1u << b));
      }
      break;
    case MouseAction::kWheelUp:
      --mouse_.wheel;
      break;
    case MouseAction::kWheelDown:
      ++mouse_.wheel;
      break;
  }
  mouseArrived_ = true;
}

bool TerminalConsole::keyWaiting() {
  flush();
  pump(0);
  if (pointerMoved_ || resizePending_) flush();
  return !keys_.empty();
}

BiosKey TerminalConsole::readKey() {
  flush();
  for (;;) {
    if (!keys_.empty()) {
      QueuedKey key = keys_.front();
      keys_.pop_front();
      keyText_ = key.text;
      return key.key;
    }
    // No key can come any more: the terminal hung up without a SIGHUP.
    if (inputClosed_ && decoder_.pending() == 0) cleanup::FatalExit(1);
    pump(-1);
    flush();
  }
}

bool TerminalConsole::waitEvent(int timeout_ms) {
  flush();
  mouseArrived_ = false;
  std::uint64_t start = nowMs();
  for (;;) {
    if (!keys_.empty() || mouseArrived_) return true;
    if (textShown_ && TextScreenSize{size_.rows, size_.cols} != toldSize_) return true;
    int wait = -1;
    if (timeout_ms >= 0) {
      std::uint64_t elapsed = nowMs() - start;
      if (elapsed >= static_cast<std::uint64_t>(timeout_ms)) return false;
      wait = timeout_ms - static_cast<int>(elapsed);
    }
    if (inputClosed_ && wait < 0 && decoder_.pending() == 0) cleanup::FatalExit(1);
    pump(wait);
    flush();
  }
}

void TerminalConsole::scrolledOff(std::string_view row) {
  if (!keepText_) return;
  if (scrolledRows_.size() >= kMaxScrolledRows) scrolledRows_.pop_front();
  scrolledRows_.emplace_back(row);
}

void TerminalConsole::delayMs(int ms) {
  if (!started_) {
    SleepMs(ms);  // the terminal is not the console's yet: its keys are not read
    return;
  }
  flush();
  std::uint64_t start = nowMs();
  for (;;) {
    std::uint64_t elapsed = nowMs() - start;
    if (ms <= 0 || elapsed >= static_cast<std::uint64_t>(ms)) return;
    pump(ms - static_cast<int>(elapsed));  // keys typed meanwhile stay queued
    if (pointerMoved_ || resizePending_) flush();
  }
}

std::uint64_t TerminalConsole::nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

LocalTime TerminalConsole::localTime() {
  return HostLocalTime();
}

void TerminalConsole::suspend() {
  if (!started_ || suspended_) return;
  // Held before the terminal's own keys come back, so that a Ctrl+C or
  // Ctrl+\ typed while the child is being started is never the shell's.
  cleanup::SetInterruptsHeld(true);
  flush();
  // Everything is written while the terminal is still raw: once it is
  // cooked, a Ctrl+S could stop its output with the shell in mid-write.
  writeAll(modes_.leave);
  // The child starts on the screen the shell left, as it did under DOS: the
  // normal screen gets the video memory's cells, and the cursor where it was.
  drawOnNormalScreen();
  // Cooked, but the terminal's own keys stay off until the child has the
  // terminal and turns them on (RunForegroundJob), so that they never reach
  // the shell's process group, where a parent without job control may wait.
  termios keysOff = saved_->cooked;
  keysOff.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  tcsetattr(inFd_, TCSADRAIN, &keysOff);
  cleanup::ClearTerminalRestore();
  suspended_ = true;
}

void TerminalConsole::drawOnNormalScreen() {
  out_.clear();
  renderer_.invalidate();
  renderer_.useTerminalDefaults(true);
  renderer_.render(video_, MouseState{}, size_, out_);
  renderer_.useTerminalDefaults(false);
  out_ += "\x1B[0m\x1B[?25h";
  writeAll(out_);
  renderer_.invalidate();
}

void TerminalConsole::resume() {
  if (!started_ || !suspended_) return;
  // The child's output stays on the device until the shell draws a screen
  // of its own, so a prompt after the run stands over what the child wrote.
  childScreen_ = true;
  childScreenCovered_ = false;
  childBaseline_ = video_.cells;
  std::string error;
  enterModes(error);  // on failure there is nothing better to do than go on
  updateSize();
  resizePending_ = false;
  renderer_.adopt(video_);
  suspended_ = false;
  // Bytes read before the run were typed before it: a sequence left open
  // then (a lone Escape waiting for its delay) is complete as it stands, and
  // stays the user's key.
  decode(true);
  flush();
  cleanup::SetInterruptsHeld(false);  // only once the terminal sends keys again
}

void TerminalConsole::bell() {
  writeAll("\a");
}

std::unique_ptr<TerminalConsole> OpenTerminalConsole(bool monochrome,
                                                     const TerminalCapabilities& caps,
                                                     std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and standard output must be a terminal";
    return nullptr;
  }
  auto console = std::make_unique<TerminalConsole>(
      STDIN_FILENO, STDOUT_FILENO, TerminalOptionsFromEnvironment(monochrome, caps));
  if (!console->start(error)) return nullptr;
  return console;
}

std::unique_ptr<TerminalConsole> PcTerminalConsole(bool monochrome,
                                                   const TerminalCapabilities& caps) {
  TerminalOptions options = TerminalOptionsFromEnvironment(monochrome, caps);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    return std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO, options);
  // Kept open for the rest of the run, as standard input would be.
  int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (terminal < 0) return nullptr;
  if (!isatty(terminal)) {
    close(terminal);
    return nullptr;
  }
  return std::make_unique<TerminalConsole>(terminal, terminal, options);
}

std::unique_ptr<TerminalConsole> OpenTerminalConsoleKeysFromTerminal(
    bool monochrome, const TerminalCapabilities& caps, std::string& error) {
  if (!isatty(STDOUT_FILENO)) {
    error = "standard output must be a terminal";
    return nullptr;
  }
  int keys = STDIN_FILENO;
  if (!isatty(STDIN_FILENO)) {
    // Kept open for the rest of the run, as standard input would be.
    static int terminal = -1;
    if (terminal < 0) terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal < 0 || !isatty(terminal)) {
      error = "no terminal to read the keys from";
      return nullptr;
    }
    keys = terminal;
  }
  auto console = std::make_unique<TerminalConsole>(
      keys, STDOUT_FILENO, TerminalOptionsFromEnvironment(monochrome, caps));
  if (!console->start(error)) return nullptr;
  return console;
}
