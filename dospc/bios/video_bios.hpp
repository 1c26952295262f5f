// INT 10h in the text modes: the screen lives in video memory at B800h (B000h
// in mode 7), the BIOS's own state in the BIOS data area, and the CRT
// controller's registers that programs also program directly through ports.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "dospc/cpu/cpu_state.hpp"
#include "platform/console.hpp"

namespace dospc {

class VideoBios {
 public:
  explicit VideoBios(Memory& memory) : memory_(memory) {}

  // Mode 3 set: what the PC shows when a program starts.
  void reset();
  // One INT 10h call. A request for a graphics mode changes nothing and is
  // recorded: the caller ends the program.
  void int10(Registers& r);
  // Teletype output on the active page: control codes obeyed, the screen
  // scrolled at the bottom.
  void teletype(std::uint8_t ch);
  // The column of the active page's cursor: where teletype output goes next.
  int cursorColumn() const;

  bool graphicsRequested() const { return graphicsRequested_; }
  // Anything written on the screen since the start, by the BIOS or into
  // video memory directly.
  bool wroteSomething() const;
  // Bells rung by teletype output since the last call.
  int takeBells() {
    int n = bells_;
    bells_ = 0;
    return n;
  }

  // Rows of text (characters only) that teletype output or a scroll of the
  // whole screen moved off the top of the displayed page since the last
  // call, oldest first.
  std::deque<std::string> takeScrolledOff() { return std::exchange(scrolledOff_, {}); }

  // The CRT controller and status ports (3B4h/3B5h/3BAh, 3D4h/3D5h/3DAh).
  bool ownsPort(std::uint16_t port) const;
  std::uint8_t portIn(std::uint16_t port);
  void portOut(std::uint16_t port, std::uint8_t value);

  // Copies what the display shows (the page at the controller's start
  // address, the cursor, the mode) into the console's video memory.
  void showOn(VideoMemory& video) const;

  std::uint8_t mode() const;
  int columns() const;
  // The rows of the screen (the data area's count, within what can be shown).
  int rows() const;

 private:
  std::uint32_t segmentBase() const;  // B8000h or B0000h
  std::uint32_t pageBase(int page) const;
  int pageCount() const;
  int activePage() const;
  std::uint32_t cellAddress(int page, int row, int col) const;
  void cursor(int page, int& row, int& col) const;
  void setCursor(int page, int row, int col);
  void setMode(std::uint8_t mode, bool clear);
  void setShape(std::uint8_t start, std::uint8_t end);
  // A font of `height` lines a character: the screen's rows, the regen size
  // and the pages made to fit it.
  void loadFont(int height);
  void selectPage(int page);
  void scroll(int page, int lines, std::uint8_t attr, int top, int left, int bottom, int right,
              bool up);
  // Notes the rows that a scroll of the whole page up by `lines` moves off.
  void noteScrolledOff(int page, int lines);
  void writeCells(int page, std::uint8_t ch, std::uint8_t attr, bool withAttr, int count);
  void teletypeOn(int page, std::uint8_t ch, bool withAttr, std::uint8_t attr);

  // --- Services, one per INT 10h function (the table in int10 lists them) ---
  struct Service {
    std::uint8_t ah;
    const char* name;
    void (VideoBios::*serve)(Registers&);
  };
  // The service of function AH; null for one this BIOS does not have.
  static const Service* findService(std::uint8_t ah);
  // The page BH names, within the mode's pages.
  int pageOf(const Registers& r) const;
  void setMode00(Registers& r);
  void setShape01(Registers& r);
  void setCursor02(Registers& r);
  void getCursor03(Registers& r);
  void lightPen04(Registers& r);
  void selectPage05(Registers& r);
  void scrollUp06(Registers& r);
  void scrollDown07(Registers& r);
  void readCell08(Registers& r);
  void writeCells09(Registers& r);
  void writeCharacters0A(Registers& r);
  void teletype0E(Registers& r);
  void getMode0F(Registers& r);
  void palette(Registers& r);  // 10h
  void font11(Registers& r);
  void fontInformation(Registers& r);  // 1130h
  void egaInformation12(Registers& r);
  void writeString(Registers& r);  // 13h
  void displayCode1A(Registers& r);
  void stateInformation1B(Registers& r);

  Memory& memory_;
  std::array<std::uint8_t, 0x20> crtc_{};
  std::uint8_t crtcIndex_ = 0;
  unsigned statusReads_ = 0;
  // The scan lines of the text modes set from now on (AH=12h BL=30h: 200,
  // 350 or 400), and of the mode set last, which a font divides into rows.
  int scanLines_ = 400;
  int modeScanLines_ = 400;
  bool graphicsRequested_ = false;
  bool wrote_ = false;
  int bells_ = 0;
  std::deque<std::string> scrolledOff_;
};

}  // namespace dospc
