// INT 33h on the platform's mouse driver state: the terminal's reports move
// the pointer and count the clicks; programs see them in the virtual screen
// of the text modes, 8 x 8 pixels a cell (16 wide in the 40-column modes),
// as many rows as the screen has.
#pragma once

#include <array>
#include <cstdint>

#include "dospc/cpu/cpu_state.hpp"
#include "platform/console.hpp"

namespace dospc {

class MouseBios {
 public:
  explicit MouseBios(MouseState& mouse) : mouse_(mouse) {}

  // One INT 33h call; `columns` and `rows` are the text screen's.
  void int33(Registers& r, int columns, int rows = kScreenRows);

 private:
  void reset(int columns);
  int x(int columns) const;
  int y() const;

  // --- Services, one per INT 33h function (the table in int33 lists them) ---
  struct Service {
    std::uint16_t ax;
    const char* name;
    void (MouseBios::*serve)(Registers&, int columns);
  };
  static const Service* findService(std::uint16_t ax);
  void reset00(Registers& r, int columns);  // and 21h
  void show01(Registers& r, int columns);
  void hide02(Registers& r, int columns);
  void position03(Registers& r, int columns);
  void setPosition04(Registers& r, int columns);
  void pressData05(Registers& r, int columns);
  void releaseData06(Registers& r, int columns);
  void buttonData(Registers& r, int columns, bool presses);
  void horizontalRange07(Registers& r, int columns);
  void verticalRange08(Registers& r, int columns);
  void textCursor0A(Registers& r, int columns);
  void motion0B(Registers& r, int columns);
  void mickeyRatio0F(Registers& r, int columns);
  void setSensitivity1A(Registers& r, int columns);
  void getSensitivity1B(Registers& r, int columns);
  void setPage1D(Registers& r, int columns);
  void getPage1E(Registers& r, int columns);
  void version24(Registers& r, int columns);

  MouseState& mouse_;
  int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 199;
  int lastX_ = 0, lastY_ = 0;  // where the motion counters were last read
  std::uint16_t sensitivity_[3] = {50, 50, 50};
  std::uint16_t mickeysX_ = 8, mickeysY_ = 16;
  std::uint16_t page_ = 0;
  int rows_ = kScreenRows;  // the screen's rows at this call
};

}  // namespace dospc
