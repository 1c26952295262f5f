#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/screen_renderer.hpp"
#include "platform/terminal/terminal_console.hpp"

namespace {

// --- Rendering -------------------------------------------------------------------

TEST(TerminalSgr, DosColoursMapToAnsiSgr) {
  struct Row {
    std::uint8_t attr;
    const char* sgr;
  };
  const Row colour[] = {
      {0x07, "\x1B[0;37;40m"},  {0x1F, "\x1B[0;97;44m"},  {0x4E, "\x1B[0;93;41m"},
      {0x30, "\x1B[0;30;46m"},  {0x06, "\x1B[0;33;40m"},  {0x5D, "\x1B[0;95;45m"},
      {0x28, "\x1B[0;90;42m"},  {0x8F, "\x1B[0;97;100m"}, {0xC1, "\x1B[0;34;101m"},
      {0xE4, "\x1B[0;31;103m"},
  };
  for (const Row& r : colour) {
    EXPECT_EQ(SgrChange(std::nullopt, LookOf(r.attr, false)), r.sgr) << std::hex << +r.attr;
  }
  const Row mono[] = {
      {0x07, "\x1B[0m"},   {0x0F, "\x1B[0;1m"},   {0x70, "\x1B[0;7m"}, {0x78, "\x1B[0;1;7m"},
      {0x01, "\x1B[0;4m"}, {0x09, "\x1B[0;1;4m"}, {0x17, "\x1B[0m"},   {0x87, "\x1B[0m"},
  };
  for (const Row& r : mono) {
    EXPECT_EQ(SgrChange(std::nullopt, LookOf(r.attr, true)), r.sgr) << std::hex << +r.attr;
  }
  for (std::uint8_t invisible : {0x00, 0x08, 0x80, 0x88})
    EXPECT_TRUE(LookOf(invisible, true).hidden);
  EXPECT_FALSE(LookOf(0x07, true).hidden);
}

TEST(TerminalSgr, ChangesOnlyWhatDiffers) {
  EXPECT_EQ(SgrChange(LookOf(0x1F, false), LookOf(0x1E, false)), "\x1B[93m");
  EXPECT_EQ(SgrChange(LookOf(0x1F, false), LookOf(0x4F, false)), "\x1B[41m");
  EXPECT_EQ(SgrChange(LookOf(0x1F, false), LookOf(0x4E, false)), "\x1B[93;41m");
  EXPECT_EQ(SgrChange(LookOf(0x1F, false), LookOf(0x1F, false)), "");
  EXPECT_EQ(SgrChange(LookOf(0x00, true), LookOf(0x07, true)), "");  // both drawn plain
}

// Bit 7 as blink: SGR 5 on the dark background, in colour and in
// monochrome; without blink, a bright background (colour) or nothing.
TEST(TerminalSgr, BlinkingCharactersGetSgr5) {
  EXPECT_EQ(SgrChange(std::nullopt, LookOf(0x8E, false, true)), "\x1B[0;93;40;5m");
  EXPECT_EQ(SgrChange(std::nullopt, LookOf(0x8E, false, false)), "\x1B[0;93;100m");
  EXPECT_EQ(SgrChange(std::nullopt, LookOf(0x0E, false, true)), "\x1B[0;93;40m");
  EXPECT_EQ(SgrChange(std::nullopt, LookOf(0xF0, true, true)), "\x1B[0;7;5m");
  EXPECT_EQ(SgrChange(std::nullopt, LookOf(0xF0, true, false)), "\x1B[0;7m");
  EXPECT_FALSE(LookOf(0x80, true, true).blink);  // invisible stays invisible
  // Changes from one to another: only the blink, or with the colours.
  EXPECT_EQ(SgrChange(LookOf(0x0E, false, true), LookOf(0x8E, false, true)), "\x1B[5m");
  EXPECT_EQ(SgrChange(LookOf(0x8E, false, true), LookOf(0x0E, false, true)), "\x1B[25m");
  EXPECT_EQ(SgrChange(LookOf(0x8E, false, true), LookOf(0x1F, false, true)), "\x1B[97;44;25m");
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    video.clear();
    video.cursorVisible = false;
    render();
  }
  std::string render(TerminalSize size = {}) {
    std::string out;
    renderer.render(video, mouse, size, out);
    return out;
  }
  VideoMemory video;
  MouseState mouse;
  ScreenRenderer renderer{false};
};

TEST_F(RendererTest, FullDrawThenOnlyChangedCells) {
  ScreenRenderer fresh(false);
  std::string first;
  fresh.render(video, mouse, {}, first);
  EXPECT_EQ(first.rfind("\x1B[0m\x1B[H\x1B[2J\x1B[0;37;40m", 0), 0u);
  EXPECT_GE(first.size(), 2000u);

  EXPECT_EQ(render(), "");
  video.at(5, 10) = Cell{'X', 0x07};
  EXPECT_EQ(render(), "\x1B[5;10HX");
  video.at(5, 11) = Cell{'Y', 0x1F};  // next to the cursor: no move
  EXPECT_EQ(render(), "\x1B[97;44mY");
  video.at(7, 1) = Cell{'A', 0x1F};
  video.at(7, 4) = Cell{'B', 0x1F};
  video.at(7, 30) = Cell{'C', 0x1F};
  // Two blanks in another colour are skipped; far cells are reached by a move.
  EXPECT_EQ(render(), "\x1B[7HA\x1B[2CB\x1B[25CC");
  video.at(9, 1) = Cell{'D', 0x07};
  video.at(9, 3) = Cell{'E', 0x07};
  EXPECT_EQ(render(), "\x1B[9H\x1B[37;40mD E");  // a short gap in the same colours is rewritten
}

TEST_F(RendererTest, CodePage437GlyphsAsUtf8) {
  video.at(1, 1) = Cell{0xDA, 0x07};
  video.at(1, 2) = Cell{0xB0, 0x07};
  video.at(1, 3) = Cell{0x00, 0x07};
  video.at(1, 4) = Cell{0x7F, 0x07};
  video.at(1, 5) = Cell{0x10, 0x07};
  EXPECT_EQ(render(), "\x1B[H\u250C\u2591 \u2302\u25BA");
}

TEST_F(RendererTest, ATextScreenDrawsWideCombinedAndStyledCellsAndOnlyTheRowsThatChanged) {
  TextScreen screen;
  screen.resize(TextScreenSize{3, 10});
  std::string first;
  renderer.renderText(screen, TerminalSize{3, 10}, first);
  EXPECT_EQ(first.rfind("\x1B[0m\x1B[H\x1B[2J", 0), 0u);
  screen.at(1, 1).ch = U'\u65E5';
  screen.at(1, 2).ch = TextCell::kWideRight;
  screen.at(1, 3).ch = U'x';
  screen.at(2, 1).ch = U'e';
  screen.at(2, 1).mark = u'\u0301';
  screen.at(2, 2).ch = U'B';
  screen.at(2, 2).style = TextCell::kBold;
  screen.at(2, 3).ch = U'_';
  screen.at(2, 3).style = TextCell::kUnderline;
  std::string out;
  renderer.renderText(screen, TerminalSize{3, 10}, out);
  // The rows that changed, as far as they hold more than blanks; after a
  // wide character and after a mark the next cell is reached by a move of
  // its own: the terminal may count their widths otherwise.
  EXPECT_EQ(out,
            "\x1B[H\u65E5\x1B[1;3Hx\x1B[2He\u0301\x1B[2;2H\x1B[0;37;40;1mB"
            "\x1B[0;37;40;4m_");
  // A row that gets shorter has its old cells blanked, no further.
  screen.at(1, 3).ch = U' ';
  out.clear();
  renderer.renderText(screen, TerminalSize{3, 10}, out);
  EXPECT_EQ(out, "\x1B[H\x1B[0;37;40m\u65E5\x1B[1;3H ");
  out.clear();
  renderer.renderText(screen, TerminalSize{3, 10}, out);
  EXPECT_EQ(out, "");
  // Another size draws it all again.
  screen.resize(TextScreenSize{4, 12});
  renderer.renderText(screen, TerminalSize{4, 12}, out);
  EXPECT_EQ(out.rfind("\x1B[0m\x1B[H\x1B[2J", 0), 0u);
}

// xterm's terminfo: every line drawing code but the arrows, shown as itself.
const Charset kXtermLines =
    AlternateCharset("``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1B(0", "\x1B(B");

TEST_F(RendererTest, SevenBitTerminalGetsLinesFromTheAlternateSetAndTheRestAsAscii) {
  ScreenRenderer seven(false, kXtermLines);
  std::string first;
  seven.render(video, mouse, {}, first);  // the screen drawn in full first
  const std::uint8_t row[] = {0xC9, 0xCD, 0xBB, 'q',  0xB0, 0x82,
                              0x10, 0x18, 0x0A, 0x7F, 0xFF, 0xDA};
  for (std::size_t i = 0; i < sizeof row; ++i)
    video.at(1, static_cast<int>(i + 1)) = Cell{row[i], 0x07};
  std::string out;
  seven.render(video, mouse, {}, out);
  // Double lines drawn single, a letter q outside the set, the shade as the
  // set's checkerboard, e for e-acute, ASCII arrows (xterm's set has none),
  // and the set left at the end.
  EXPECT_EQ(out, "\x1B[H\x1B(0lqk\x1B(Bq\x1B(0a\x1B(Be>^o^ \x1B(0l\x1B(B");
  for (char c : first + out) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);

  // Without an alternate set (or with acsc naming 8-bit bytes): all ASCII.
  for (const Charset& none :
       {AlternateCharset("", "", ""), AlternateCharset("q\xC4", "\x0E", "\x0F")}) {
    ScreenRenderer plain(false, none);
    std::string drawn;
    plain.render(video, mouse, {}, drawn);
    EXPECT_NE(drawn.find("+=+q.e>^o^ +"), std::string::npos) << drawn;
    for (char c : drawn) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
  }

  // Forty columns: a line continues in the second column, in the set.
  video.mode = 1;
  video.clear();
  video.at(1, 1) = Cell{0xC4, 0x07};
  video.at(1, 2) = Cell{'A', 0x07};
  std::string wide;
  seven.render(video, mouse, {}, wide);
  EXPECT_NE(wide.find("\x1B(0qq\x1B(BA "), std::string::npos) << wide;
}

TEST(TerminalLocale, OnlyAUtf8CodesetGetsUtf8) {
  struct Row {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  };
  const Row rows[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "C.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {"", "", "C.UTF-8", true},
      {"C", nullptr, "en_US.UTF-8", false},
      {nullptr, "POSIX", "en_US.UTF-8", false},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, "fr_FR.UTF-8", "C", true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(LocaleIsUtf8(r.lcAll, r.lcCtype, r.lang), r.utf8)
        << (r.lcAll ? r.lcAll : "-") << " " << (r.lcCtype ? r.lcCtype : "-") << " "
        << (r.lang ? r.lang : "-");
  }
}

TEST(TerminalRefusal, DumbAndUnaddressableTerminalsCannotDrawTheScreen) {
  TerminalCapabilities known;
  known.known = true;
  EXPECT_TRUE(CanDrawScreen("xterm", known));
  EXPECT_FALSE(CanDrawScreen("dumb", TerminalCapabilities{}));  // even without terminfo
  known.addressesCursor = false;
  EXPECT_FALSE(CanDrawScreen("glass-tty", known));
  EXPECT_TRUE(CanDrawScreen("not-in-terminfo", TerminalCapabilities{}));  // xterm's sequences
}

// As less does, an unknown or missing TERM is said in one line, and the
// screen is drawn all the same; a terminal terminfo knows is not mentioned.
TEST(TerminalRefusal, AnUnknownOrUnsetTerminalGetsOneWarningLine) {
  TerminalCapabilities known;
  known.known = true;
  EXPECT_EQ(UnknownTerminalWarning("xterm", known), "");
  EXPECT_EQ(UnknownTerminalWarning("nosuchterm", TerminalCapabilities{}),
            "warning: terminal type nosuchterm is unknown; drawing with xterm's sequences");
  EXPECT_EQ(UnknownTerminalWarning("bad\x1B[2J", TerminalCapabilities{}),
            "warning: terminal type bad?[2J is unknown; drawing with xterm's sequences");
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(UnknownTerminalWarning(unset, TerminalCapabilities{}),
              "warning: TERM is not set; drawing with xterm's sequences");
  }
}

TEST_F(RendererTest, FortyColumnModesDrawEveryCellTwoColumnsWide) {
  video.mode = 1;
  video.clear();
  video.at(1, 1) = Cell{'A', 0x07};
  video.at(1, 2) = Cell{0xDA, 0x07};
  video.at(1, 3) = Cell{0xC4, 0x07};
  video.at(1, 4) = Cell{0xBF, 0x07};
  std::string full = render();
  EXPECT_NE(full.find("\x1B[2J"), std::string::npos);  // the mode change redraws all
  EXPECT_NE(full.find("A \u250C\u2500\u2500\u2500\u2510 "), std::string::npos);
  video.at(3, 5) = Cell{'Z', 0x07};
  EXPECT_EQ(render(), "\x1B[3;9HZ ");
  video.cursorVisible = true;
  video.cursorRow = 2;
  video.cursorCol = 40;
  EXPECT_EQ(render(), "\x1B[2;79H\x1B[?25h");
}

TEST_F(RendererTest, MonochromeHidesInvisibleCells) {
  ScreenRenderer mono(true);
  video.at(2, 1) = Cell{'S', 0x00};
  video.at(2, 2) = Cell{'T', 0x70};
  std::string out;
  mono.render(video, mouse, {}, out);
  EXPECT_EQ(out.find('S'), std::string::npos);
  EXPECT_NE(out.find(" \x1B[0;7mT"), std::string::npos);
}

TEST_F(RendererTest, SoftwareMouseCursorOnlyInTheRendering) {
  mouse.present = true;
  mouse.row = 3;
  mouse.col = 4;
  video.at(3, 4) = Cell{'A', 0x07};
  EXPECT_EQ(render(), "\x1B[3;4HA");  // hidden pointer: no cursor
  mouse.showLevel = 0;                // default masks: keep the cell, attribute 0x70
  EXPECT_EQ(render(), "\x1B[3;4H\x1B[30;47mA");
  EXPECT_EQ(video.at(3, 4), (Cell{'A', 0x07}));
  mouse.col = 5;
  EXPECT_EQ(render(), "\x1B[3;4H\x1B[37;40mA\x1B[30;47m ");
  mouse.screenMask = 0x0000;  // a fixed arrow in white on red
  mouse.cursorMask = 0x4F18;
  EXPECT_EQ(render(), "\x1B[3;5H\x1B[97;41m\u2191");
  EXPECT_EQ(video.at(3, 5), (Cell{' ', 0x07}));
}

TEST_F(RendererTest, HardwareCursorShownWhereAskedAndHiddenOtherwise) {
  video.cursorVisible = true;
  video.cursorRow = 10;
  video.cursorCol = 20;
  EXPECT_EQ(render(), "\x1B[10;20H\x1B[?25h");
  EXPECT_EQ(render(), "");
  video.cursorVisible = false;
  EXPECT_EQ(render(), "\x1B[?25l");
}

TEST_F(RendererTest, TooSmallTerminalShowsNoticeUntilLargeEnough) {
  video.at(1, 1) = Cell{'Q', 0x07};
  std::string notice = render({24, 80});
  EXPECT_NE(
      notice.find("Need 80 x 25 cells; have 80 x 24. Enlarge the window, or press Ctrl+C to quit."),
      std::string::npos)
      << notice;
  EXPECT_EQ(notice.find('Q'), std::string::npos);
  EXPECT_TRUE(renderer.showsNotice());
  video.at(1, 2) = Cell{'R', 0x07};
  EXPECT_EQ(render({24, 80}), "");  // already up
  std::string narrow = render({30, 40});
  // New size, new notice; the way out on a line of its own where one is too short.
  EXPECT_NE(narrow.find("Need 80 x 25 cells; have 40 x 30.\r\nEnlarge the window, or press Ctr"),
            std::string::npos)
      << narrow;
  std::string back = render({30, 120});  // larger than needed: drawn at top left
  EXPECT_FALSE(renderer.showsNotice());
  EXPECT_NE(back.find("\x1B[2J"), std::string::npos);
  EXPECT_NE(back.find("QR"), std::string::npos);
}

// A 50-row screen: drawn whole on a terminal that has the rows, a notice
// naming them on one that has not, drawn again once it grows; back at 25
// rows the terminal is cleared of the rows below.
TEST_F(RendererTest, TallScreensNeedTheirRowsAndBlinkRedrawsWhenItsMeaningChanges) {
  video.rows = 50;
  video.at(50, 1) = Cell{'Z', 0x07};
  video.at(30, 5) = Cell{'Y', 0x8E};
  std::string notice = render({25, 80});
  EXPECT_NE(notice.find("Need 80 x 50 cells; have 80 x 25."), std::string::npos) << notice;
  EXPECT_EQ(notice.find('Z'), std::string::npos);
  std::string tall = render({50, 80});
  EXPECT_FALSE(renderer.showsNotice());
  EXPECT_NE(tall.find("\x1B[50HZ"), std::string::npos) << tall;
  EXPECT_NE(tall.find("\x1B[30H    \x1B[93;100mY"), std::string::npos) << tall;
  video.blink = true;  // bit 7 now blinks: every cell again
  std::string blinking = render({50, 80});
  EXPECT_NE(blinking.find("\x1B[2J"), std::string::npos);
  EXPECT_NE(blinking.find("\x1B[30H    \x1B[93;5mY\x1B[37;25m"), std::string::npos) << blinking;
  video.at(50, 2) = Cell{'W', 0x07};
  EXPECT_EQ(render({50, 80}), "\x1B[50;2HW");
  video.rows = 25;
  std::string shorter = render({50, 80});
  EXPECT_NE(shorter.find("\x1B[2J"), std::string::npos);
  EXPECT_EQ(shorter.find('Z'), std::string::npos);
  EXPECT_EQ(render({25, 80}), "");  // 25 rows fit 25
}

// --- The console on a pseudo-terminal ------------------------------------------------

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(openTerminal(25, 80)); }
  void TearDown() override {
    console.reset();
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  bool openTerminal(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return false;
    return tcgetattr(slave, &original) == 0;
  }
  void start(bool xterm = true, int escapeDelayMs = 30) {
    TerminalOptions options;
    options.xterm = xterm;
    options.escapeDelayMs = escapeDelayMs;
    console = std::make_unique<TerminalConsole>(slave, slave, options);
    std::string error;
    ASSERT_TRUE(console->start(error)) << error;
  }
  // Everything the console wrote so far.
  std::string drain() {
    std::string out;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master, TIOCSWINSZ, &ws);
    raise(SIGWINCH);  // the test process is not on this terminal, so send it here
  }
  termios current() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }

  int master = -1;
  int slave = -1;
  termios original{};
  std::unique_ptr<TerminalConsole> console;
};

TEST(TerminalModes, LeaveUndoesEveryEnteredModeInReverseOrder) {
  TerminalOptions xterm;
  xterm.xterm = true;
  TerminalModes base = ModesFor(xterm);
  TerminalModes m = base;
  m.enter = base.altScreen + base.enter;  // as a start enters them
  const std::pair<const char*, const char*> pairs[] = {
      {"\x1B[?1049h", "\x1B[?1049l"}, {"\x1B[?1036s", "\x1B[?1036r"},
      {"\x1B[>4;1m", "\x1B[>4m"},     {"\x1B[>1u", "\x1B[<u"},
      {"\x1B[?1000h", "\x1B[?1000l"}, {"\x1B[?1002h", "\x1B[?1002l"},
      {"\x1B[?1003h", "\x1B[?1003l"}, {"\x1B[?1006h", "\x1B[?1006l"},
  };
  std::size_t lastSet = 0;
  std::size_t lastUndo = m.leave.size();
  for (const auto& [set, undo] : pairs) {
    std::size_t s = m.enter.find(set);
    std::size_t u = m.leave.find(undo);
    ASSERT_NE(s, std::string::npos) << set;
    ASSERT_NE(u, std::string::npos) << undo;
    EXPECT_GE(s, lastSet) << set;    // set in this order
    EXPECT_LT(u, lastUndo) << undo;  // undone in the opposite one
    lastSet = s;
    lastUndo = u;
  }
  EXPECT_NE(m.enter.find("\x1B[?1036h"), std::string::npos);
  EXPECT_NE(m.leave.find("\x1B[?25h"), std::string::npos);  // the renderer may hide it

  TerminalModes linux = ModesFor(TerminalOptions{});  // the Linux console: none of xterm's
  EXPECT_EQ(linux.altScreen, "\x1B[?1049h");
  EXPECT_EQ(linux.enter.find("\x1B[?1000h"), std::string::npos);
  EXPECT_EQ(linux.enter.find("\x1B[>1u"), std::string::npos);
  EXPECT_NE(linux.enter.find("\x1B[4l"), std::string::npos);  // resets are for every terminal
  EXPECT_EQ(linux.leave.find("\x1B[<u"), std::string::npos);
  EXPECT_EQ(linux.leave.find("1000l"), std::string::npos);
}

TEST(TerminalModes, XtermFamilyFromTerm) {
  for (const char* term : {"xterm-256color", "screen.xterm-256color", "tmux-256color",
                           "rxvt-unicode", "xterm-kitty", "alacritty", "foot", "vte-256color"}) {
    EXPECT_TRUE(IsXtermCompatible(term)) << term;
  }
  for (const char* term : {"linux", "vt100", "dumb", ""}) EXPECT_FALSE(IsXtermCompatible(term));
}

TEST_F(TerminalConsoleTest, StopGivesTheTerminalBackAsFound) {
  start();
  EXPECT_EQ(current().c_lflag & (ICANON | ECHO | ISIG), 0u);
  std::string entered = drain();
  TerminalOptions xterm;
  xterm.xterm = true;
  TerminalModes modes = ModesFor(xterm);
  EXPECT_EQ(entered.rfind(modes.altScreen + modes.enter, 0), 0u);
  console->stop();
  EXPECT_EQ(drain(), modes.leave);
  termios now = current();
  EXPECT_EQ(now.c_lflag, original.c_lflag);
  EXPECT_EQ(now.c_iflag, original.c_iflag);
  EXPECT_EQ(now.c_oflag, original.c_oflag);
  EXPECT_EQ(now.c_cc[VMIN], original.c_cc[VMIN]);
}

// A program's last screen, left behind as text: rows down to the last one
// with a character, trailing blanks dropped, blanks between rows kept.
TEST(ScreenText, RowsDownToTheLastOneWritten) {
  VideoMemory video;
  video.clear(0x1F);
  EXPECT_EQ(ScreenAsText(video, true), "");
  video.at(1, 1) = Cell{'C', 0x07};
  video.at(1, 2) = Cell{':', 0x07};
  video.at(3, 2) = Cell{0xC4, 0x4E};  // a line character
  video.at(3, 3) = Cell{0, 0x07};     // character 0 is a blank
  video.at(3, 4) = Cell{'x', 0x07};
  EXPECT_EQ(ScreenAsText(video, true), "C:\r\n\r\n \xE2\x94\x80 x\r\n");
  EXPECT_EQ(ScreenAsText(video, false), "C:\r\n\r\n - x\r\n");
  video.mode = 1;  // 40 columns: the cells past them are not shown
  video.at(5, 60) = Cell{'z', 0x07};
  EXPECT_EQ(ScreenAsText(video, false), "C:\r\n\r\n - x\r\n");
}

TEST_F(TerminalConsoleTest, TextKeptAtEndFollowsTheLeavingModes) {
  start();
  drain();
  console->video().at(1, 1) = Cell{'o', 0x1E};
  console->video().at(1, 2) = Cell{'k', 0x1E};
  console->keepTextAtEnd();
  console->stop();
  TerminalOptions xterm;
  xterm.xterm = true;
  std::string left = drain();
  std::string leave = ModesFor(xterm).leave;
  ASSERT_GE(left.size(), leave.size());
  EXPECT_EQ(left.substr(left.size() - 4), "ok\r\n");  // plain text, after the modes
  EXPECT_NE(left.find(leave), std::string::npos);
}

TEST_F(TerminalConsoleTest, SuspendHandsOverCookedAndResumeRedrawsEverything) {
  start();
  console->video().at(4, 4) = Cell{'W', 0x1E};
  console->video().at(5, 1) = Cell{'g', 0x07};
  console->flush();
  drain();
  console->suspend();
  std::string left = drain();
  TerminalOptions xterm;
  xterm.xterm = true;
  // The modes are undone, then the child gets the shell's screen as it stood,
  // the PC's normal light grey on black in the terminal's own colours.
  EXPECT_EQ(left.rfind(ModesFor(xterm).leave, 0), 0u);
  EXPECT_NE(left.find("93;44mW\x1B[0m"), std::string::npos) << left;
  EXPECT_NE(left.find("\x1B[5Hg"), std::string::npos) << left;
  EXPECT_EQ(left.find("40m"), std::string::npos) << left;
  EXPECT_EQ(left.substr(left.size() - 6), "\x1B[?25h");
  EXPECT_NE(current().c_lflag & ICANON, 0u);
  // The child leaves the terminal raw; the console takes it back all the same.
  termios childRaw = current();
  cfmakeraw(&childRaw);
  tcsetattr(slave, TCSANOW, &childRaw);
  console->resume();
  std::string back = drain();
  // The child's screen stays: the modes come back, the alternate screen not yet.
  EXPECT_EQ(back.rfind(ModesFor(xterm).enter, 0), 0u);
  EXPECT_EQ(back.find("\x1B[?1049h"), std::string::npos);
  EXPECT_EQ(back.find("\x1B[2J"), std::string::npos);
  EXPECT_EQ(current().c_lflag & ICANON, 0u);
  // What a child may leave on is reset: insert mode and both character sets.
  for (const char* reset : {"\x1B[4l", "\x1B(B", "\x1B)B", "\x0F"}) {
    EXPECT_NE(back.find(reset), std::string::npos) << reset;
  }
  // A prompt is drawn over the child's output, and only the prompt.
  console->video().at(25, 10) = Cell{'P', 0x1B};
  console->flush();
  std::string prompt = drain();
  EXPECT_NE(prompt.find("\x1B[25;10H"), std::string::npos);
  EXPECT_EQ(prompt.find("W"), std::string::npos);
  EXPECT_EQ(prompt.find("\x1B[?1049h"), std::string::npos);
  // Setting the video mode takes the screen back and redraws everything. The
  // colours are reset and the prompt left on a line of its own before the
  // alternate screen saves the cursor, which leaving it brings back.
  console->videoModeSet();
  console->flush();
  std::string taken = drain();
  EXPECT_EQ(taken.rfind("\x1B[0m\r\n\x1B[?1049h", 0), 0u) << taken;
  EXPECT_NE(taken.find("\x1B[2J"), std::string::npos);
  EXPECT_NE(taken.find("\x1B[93;44mW"), std::string::npos);
  console->stop();
  drain();
  EXPECT_EQ(current().c_lflag, original.c_lflag);  // the saved settings, not the child's
}

// A resize at a prompt over a child's output leaves the output where the
// terminal keeps it and draws the prompt there again; the size notice of a
// terminal made too small goes on the alternate screen, so that the output
// is back once the terminal fits again.
TEST_F(TerminalConsoleTest, AResizeAtAPromptOverAChildsOutputKeepsTheOutput) {
  start();
  console->suspend();
  console->resume();
  console->video().at(25, 10) = Cell{'P', 0x1B};
  console->flush();
  drain();
  resize(30, 100);
  console->flush();
  std::string larger = drain();
  EXPECT_EQ(larger.find("\x1B[?1049h"), std::string::npos) << larger;
  EXPECT_EQ(larger.find("\x1B[2J"), std::string::npos) << larger;
  EXPECT_NE(larger.find("\x1B[25;10H"), std::string::npos) << larger;
  EXPECT_NE(larger.find('P'), std::string::npos) << larger;
  resize(22, 70);
  console->flush();
  std::string smaller = drain();
  std::size_t covered = smaller.find("\x1B[?1049h");
  ASSERT_NE(covered, std::string::npos) << smaller;
  EXPECT_GT(smaller.find("Need 80 x 25 cells"), covered) << smaller;
  resize(25, 80);
  console->flush();
  std::string back = drain();
  std::size_t uncovered = back.find("\x1B[?1049l");
  ASSERT_NE(uncovered, std::string::npos) << back;
  EXPECT_EQ(back.find("\x1B[2J", uncovered), std::string::npos) << back;
  EXPECT_GT(back.find("\x1B[25;10H"), uncovered) << back;
  EXPECT_NE(back.find('P', uncovered), std::string::npos) << back;
  console->stop();
}

// While the shell owns the terminal, a process that a child left behind is
// kept from writing on the menu (the terminal's stop-on-background-output);
// the child itself gets the terminal's settings as they were found.
TEST_F(TerminalConsoleTest, BackgroundWritersAreHeldOffOnlyWhileTheShellOwnsTheTerminal) {
  ASSERT_EQ(original.c_lflag & TOSTOP, 0u);
  start();
  EXPECT_NE(current().c_lflag & TOSTOP, 0u);
  console->suspend();
  EXPECT_EQ(current().c_lflag & TOSTOP, 0u);
  console->resume();
  EXPECT_NE(current().c_lflag & TOSTOP, 0u);
  console->stop();
  EXPECT_EQ(current().c_lflag, original.c_lflag);
}

// A new video mode draws every cell again, so that whatever reached the
// terminal behind the shell's back is gone at the next screen.
TEST_F(TerminalConsoleTest, AModeSetRedrawsEveryCell) {
  start();
  console->video().at(4, 4) = Cell{'W', 0x1E};
  console->flush();
  drain();
  console->videoModeSet();
  console->flush();
  std::string redrawn = drain();
  EXPECT_NE(redrawn.find("\x1B[2J"), std::string::npos);
  EXPECT_NE(redrawn.find("\x1B[93;44mW"), std::string::npos);
}

TEST_F(TerminalConsoleTest, KeysAndClicksAreDroppedWhileTheTerminalIsTooSmall) {
  resize(24, 80);
  start();
  console->flush();
  EXPECT_NE(drain().find("Need 80 x 25 cells"), std::string::npos);
  type("ab\x1B[A\r\x1B[<0;10;5M");
  console->delayMs(60);
  EXPECT_FALSE(console->keyWaiting());
  EXPECT_EQ(console->mouse().presses[0], 0);
  console->video().at(1, 1) = Cell{'K', 0x07};
  resize(25, 80);
  EXPECT_FALSE(console->keyWaiting());
  std::string redrawn = drain();
  EXPECT_NE(redrawn.find("\x1B[2J"), std::string::npos);
  EXPECT_NE(redrawn.find('K'), std::string::npos);
  EXPECT_EQ(redrawn.find("Need 80 x 25"), std::string::npos);
  // Made large enough, the terminal's keys count again, at once.
  type("c");
  EXPECT_EQ(console->readKey(), keys::Char('c'));
  // Shrunk again without a draw in between: the key typed after it is dropped.
  resize(20, 60);
  type("d");
  console->delayMs(60);
  EXPECT_FALSE(console->keyWaiting());
}

// The console judges the size by the screen's rows: 50 rows on a 25-row
// terminal show the notice and drop keys until the terminal grows.
TEST_F(TerminalConsoleTest, ATallScreenWaitsForATallTerminal) {
  start();
  console->video().rows = 50;
  console->video().at(50, 80) = Cell{'T', 0x07};
  console->flush();
  EXPECT_NE(drain().find("Need 80 x 50 cells; have 80 x 25."), std::string::npos);
  type("a");
  console->delayMs(60);
  EXPECT_FALSE(console->keyWaiting());
  resize(50, 80);
  EXPECT_FALSE(console->keyWaiting());
  std::string drawn = drain();
  EXPECT_NE(drawn.find("\x1B[50H" + std::string(79, ' ') + "T"), std::string::npos) << drawn;
  type("b");
  EXPECT_EQ(console->readKey(), keys::Char('b'));
}

TEST_F(TerminalConsoleTest, TheTextScreenTakesAnySizeAndEveryTypedCharacter) {
  resize(20, 70);
  start();
  // The video memory needs 80 x 25; the text screen takes what there is.
  console->showTextScreen(true);
  EXPECT_EQ(console->deviceSize(), (TextScreenSize{20, 70}));
  console->textScreen().resize(TextScreenSize{20, 70});
  console->textScreen().at(20, 70).ch = U'Z';
  console->flush();
  std::string drawn = drain();
  EXPECT_EQ(drawn.find("Need 80 x 25"), std::string::npos);
  EXPECT_NE(drawn.find('Z'), std::string::npos);  // the last cell, drawn too
  type("a\xE2\x82\xAC\xC3\xA9");
  EXPECT_EQ(console->readKey(), keys::Char('a'));
  EXPECT_EQ(console->readKey(), keys::kUnicode);
  EXPECT_EQ(console->keyText(), U'\u20AC');
  EXPECT_EQ(console->readKey(), keys::Char(0x82));  // code page 437 has it
  EXPECT_EQ(console->keyText(), U'\u00E9');
  // A change of size ends a wait, so the window can be laid out anew.
  resize(30, 100);
  EXPECT_TRUE(console->waitEvent(1000));
  EXPECT_EQ(console->deviceSize(), (TextScreenSize{30, 100}));
  // Without the text screen, a character beyond code page 437 is no key.
  console->showTextScreen(false);
  type(
      "\xE2\x82\xAC"
      "b");
  EXPECT_EQ(console->readKey(), keys::Char('b'));
}

TEST_F(TerminalConsoleTest, LoneEscapeAfterTheDelaySequencesAtOnce) {
  start(true, 40);
  type("\x1B");
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(console->keyWaiting());  // not yet: it may begin a sequence
  EXPECT_EQ(console->readKey(), keys::kEsc);
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(35));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  type("\x1B[B\x1B[13;5u");
  EXPECT_EQ(console->readKey(), keys::kDown);
  EXPECT_EQ(console->readKey(), keys::kCtrlEnter);
}

// Keys typed ahead of a run, read in one piece with the key that starts it,
// are still there after the run: a lone Escape at the end of the piece too,
// which was only waiting to be told from the start of a sequence.
TEST_F(TerminalConsoleTest, KeysTypedAheadOfARunSurviveIt) {
  start(true, 40);
  type("\r\r\x1B");
  console->delayMs(10);  // read, with the Escape still undecided
  ASSERT_EQ(console->readKey(), keys::kEnter);
  console->suspend();
  drain();
  console->resume();
  for (BiosKey key : {keys::kEnter, keys::kEsc}) {
    ASSERT_TRUE(console->keyWaiting());  // no wait: a lost key fails instead of hanging
    EXPECT_EQ(console->readKey(), key);
  }
}

TEST_F(TerminalConsoleTest, PointerIsDrawnOnlyOnceTheTerminalHasReportedIt) {
  start();
  MouseState& m = console->mouse();
  m.showLevel = 0;
  m.screenMask = 0x0000;
  m.cursorMask = 0x4F0A;
  console->flush();
  EXPECT_EQ(drain().find("\xE2\x97\x99"), std::string::npos);  // no U+25D9 at the middle
  type("\x1B[<35;20;7M");
  console->delayMs(30);
  console->flush();
  EXPECT_NE(drain().find("\x1B[7;20H\x1B[97;41m\xE2\x97\x99"), std::string::npos);
}

TEST_F(TerminalConsoleTest, MouseReportsUpdateTheDriverState) {
  start();
  EXPECT_TRUE(console->mouse().present);
  type("\x1B[<0;10;5M\x1B[<65;10;5M\x1B[<65;10;5M\x1B[<64;10;5M");
  EXPECT_TRUE(console->waitEvent(500));
  console->delayMs(30);  // input that comes during a delay is taken too
  MouseState& m = console->mouse();
  EXPECT_EQ(m.presses[0], 1);
  EXPECT_EQ(m.buttons, 1);
  EXPECT_EQ(m.row, 5);
  EXPECT_EQ(m.col, 10);
  EXPECT_EQ(m.wheel, 1);                // down twice, up once
  EXPECT_FALSE(console->keyWaiting());  // the wheel makes no keys
  type("\x1B[<0;10;5m\x1B[<2;200;60M");
  console->delayMs(30);
  EXPECT_EQ(m.buttons, 2);  // left released, right held
  EXPECT_EQ(m.presses[1], 1);
  EXPECT_EQ(m.releases, (std::array<int, 3>{1, 0, 0}));
  EXPECT_EQ(m.row, 25);  // outside the screen on a larger terminal: at its edge
  EXPECT_EQ(m.col, 80);

  console->video().mode = 1;  // 40 columns: two terminal columns a cell
  m.showLevel = 0;
  console->flush();
  drain();
  type("\x1B[<35;10;3M");
  console->delayMs(30);
  EXPECT_EQ(m.col, 5);
  EXPECT_NE(drain().find("\x1B[3;9H\x1B[30;47m"), std::string::npos);  // pointer drawn at once
  EXPECT_EQ(console->video().at(3, 5), (Cell{' ', 0x07}));
}

// A mode of another width keeps the pointer where the terminal last put it,
// so the change of width is not taken for a move.
TEST_F(TerminalConsoleTest, PointerKeepsItsTerminalPlaceAcrossAChangeOfWidth) {
  start();
  MouseState& m = console->mouse();
  console->video().mode = 1;
  console->videoModeSet();
  type("\x1B[<0;30;12M");
  console->delayMs(30);
  EXPECT_EQ(m.col, 15);
  console->video().mode = 3;
  console->videoModeSet();
  EXPECT_EQ(m.row, 12);
  EXPECT_EQ(m.col, 30);
  type("\x1B[<0;30;12m");
  console->delayMs(30);
  EXPECT_EQ(m.col, 30);
  console->video().mode = 1;
  console->videoModeSet();
  EXPECT_EQ(m.col, 15);
}

TEST_F(TerminalConsoleTest, NoMouseOnTheLinuxConsole) {
  start(false);
  EXPECT_FALSE(console->mouse().present);
  EXPECT_EQ(drain().find("1000h"), std::string::npos);
  type("\x1B[<0;10;5Mx");
  EXPECT_EQ(console->readKey(), keys::Char('x'));
  EXPECT_EQ(console->mouse().presses[0], 0);
}

}  // namespace
