// The console on a real terminal: raw mode and the alternate screen, the
// video memory rendered with SGR colours, keys and xterm mouse reports
// decoded into BIOS keys and the mouse driver's state.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.hpp"
#include "platform/terminal/key_decoder.hpp"
#include "platform/terminal/screen_renderer.hpp"

struct TerminalOptions {
  bool monochrome = false;  // the MDA's renditions instead of colours
  bool xterm = false;       // mouse reports and xterm's keyboard modes
  int escapeDelayMs = 40;   // how long a lone ESC waits for the rest of a sequence
  Charset charset;          // UTF-8, or 7-bit with the alternate character set
};

// What terminfo says about the terminal in TERM.
struct TerminalCapabilities {
  bool known = false;  // terminfo describes the terminal
  int colours = 0;     // 0 when unknown or none
  bool addressesCursor = true;
  std::string acsc, smacs, rmacs, enacs;  // the alternate character set
};
TerminalCapabilities ReadTerminalCapabilities();
// False for TERM=dumb and for terminals that terminfo knows to lack cursor
// addressing: a full screen cannot be drawn on them.
bool CanDrawScreen(const char* term, const TerminalCapabilities& caps);
// One line for standard error when TERM is unset or terminfo does not know
// it: the screen is then drawn with xterm's sequences, which may not suit the
// terminal. Empty when terminfo describes the terminal.
std::string UnknownTerminalWarning(const char* term, const TerminalCapabilities& caps);

// True for terminal types that speak xterm's mouse and keyboard protocols.
bool IsXtermCompatible(std::string_view term);
// True when the locale's character set is UTF-8: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty names it (none: "C").
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);
// The options that TERM, ESCDELAY (milliseconds) and the locale ask for.
TerminalOptions TerminalOptionsFromEnvironment(bool monochrome, const TerminalCapabilities& caps);

// What the console switches on, and the bytes that switch exactly that off
// again in reverse order, from one table of (set, reset) pairs. Entering also
// resets what a child may have left on (insert mode, other character sets, a
// scrolling region), with the cursor kept where the child left it.
struct TerminalModes {
  std::string altScreen;
  std::string normalScreen;  // back from the alternate screen
  std::string enter;         // everything but the alternate screen
  std::string leave;
};
TerminalModes ModesFor(const TerminalOptions& options);

class TerminalConsole : public Console {
 public:
  // Uses the descriptors as they are; they stay open after the console.
  TerminalConsole(int inFd, int outFd, const TerminalOptions& options);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Raw mode, the alternate screen and the modes; false with a message when
  // the terminal's settings cannot be read or set.
  bool start(std::string& error);
  // Gives the terminal back as it was found.
  void stop();

  void flush() override;
  bool keyWaiting() override;
  BiosKey readKey() override;
  bool waitEvent(int timeout_ms) override;
  std::uint64_t nowMs() override;
  void delayMs(int ms) override;
  LocalTime localTime() override;
  void suspend() override;
  void resume() override;
  void bell() override;
  void videoModeSet() override;
  void keepScreenAtEnd() override { keepScreen_ = true; }
  void showTextScreen(bool on) override;
  TextScreenSize deviceSize() override;
  // When the console stops, the screen is left on the normal screen as plain
  // lines of text, as a program's output that the user's prompt follows.
  void keepTextAtEnd() { keepText_ = true; }
  // Kept for the end, when the text is kept: the rows come before the last
  // screen, so the terminal's scrollback holds them as a program's output.
  void scrolledOff(std::string_view row) override;

  TerminalSize size() const { return size_; }

 private:
  struct Saved;
  bool enterModes(std::string& error);
  void leaveModes(std::string_view normalScreenText = {});
  // Draws the video memory on the normal screen, the cursor where it is.
  void drawOnNormalScreen();
  // Waits up to timeout_ms (-1: no limit) for input or a resize, and decodes
  // what came; settles a lone ESC once the escape delay has run out.
  void pump(int timeout_ms);
  void readAvailable();
  void decode(bool timedOut);
  void applyMouse(const MouseEvent& event);
  int escapeWaitMs();
  void updateSize();
  bool tooSmall() const;
  void writeAll(std::string_view bytes);

  int inFd_;
  int outFd_;
  TerminalOptions options_;
  TerminalModes modes_;
  std::unique_ptr<Saved> saved_;
  bool started_ = false;
  bool suspended_ = false;
  bool keepScreen_ = false;
  bool keepText_ = false;
  std::deque<std::string> scrolledRows_;  // code page 437, oldest first
  // After a child: the device still shows the child's screen, and only what
  // the shell changes since is drawn over it, until the shell takes the
  // screen back (a mode set, or a redraw of much of the screen).
  bool childScreen_ = false;
  decltype(VideoMemory::cells) childBaseline_{};
  bool drewOnChildScreen_ = false;  // a prompt stands over the child's output
  // A terminal made too small hides the child's screen behind the size
  // notice on the alternate screen; once it fits again the child's screen
  // comes back with the prompt drawn over it anew.
  bool childScreenCovered_ = false;
  void resizeOverChildScreen();
  void takeScreenBack();
  bool resizePending_ = true;
  bool inputClosed_ = false;
  bool mouseArrived_ = false;
  bool pointerMoved_ = false;
  bool pointerKnown_ = false;  // a mouse report has told where the pointer is
  int pointerTermCol_ = 1;     // the terminal column of the last report
  void placePointer();         // mouse_.col from pointerTermCol_ in the current mode
  std::uint64_t lastInputMs_ = 0;
  KeyDecoder decoder_;
  struct QueuedKey {
    BiosKey key;
    char32_t text;
  };
  std::deque<QueuedKey> keys_;
  TextScreenSize toldSize_{};  // the size deviceSize() last gave
  ScreenRenderer renderer_;
  TerminalSize size_;
  std::string out_;
};

// The console on standard input and output; fails with a message when they
// are not a terminal.
std::unique_ptr<TerminalConsole> OpenTerminalConsole(bool monochrome,
                                                     const TerminalCapabilities& caps,
                                                     std::string& error);
// The console for the PC, not started yet: on standard input and output
// when both are a terminal, else on the controlling terminal (/dev/tty);
// nullptr when the process has no terminal at all.
std::unique_ptr<TerminalConsole> PcTerminalConsole(bool monochrome,
                                                   const TerminalCapabilities& caps);
// The same for a program that may read a text on standard input: the keys
// then come from the controlling terminal.
std::unique_ptr<TerminalConsole> OpenTerminalConsoleKeysFromTerminal(
    bool monochrome, const TerminalCapabilities& caps, std::string& error);
