#include "mainmenu/framed_window.hpp"
#include "screen/colours.hpp"
#include "startup/shell.hpp"
#include "utilities/utilities.hpp"

void ScreenBlanker(Shell& shell) {
  Crt& crt = shell.crt;
  std::uint16_t keptMode = crt.videoMode();
  CloseFramedWindow(shell);
  std::string adapter = AdapterName(shell);
  bool mono = adapter == "MONO HERCULES" || adapter == "EGA/VGA MONO";
  std::uint16_t mode = mono ? 0 : 1;
  std::uint8_t attr = mono ? 7 : 8;
  crt.setVideoMode(mode);
  crt.textBackground(0);
  crt.clearWindow();
  crt.hiddenCursor();
  crt.fastWrite(" Press Space Bar to Restore the Screen ", 8, 1, attr);
  // The clock runs until a key waits or a button is pressed; the key stays
  // in the buffer for the main menu.
  for (;;) {
    crt.fastWrite(crt.timeText(), 12, 16, attr);
    crt.flush();
    if (crt.keyPressed()) break;
    if (crt.mousePresent() &&
        (crt.mousePresses(0) + crt.mousePresses(1) + crt.mousePresses(2)) > 0) {
      break;
    }
    crt.console().waitEvent(100);
  }
  crt.normalCursor();
  crt.setVideoMode(keptMode);
}
