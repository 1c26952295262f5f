// The toolkit's interactive pieces: pick list, entry screen, line editor and
// pull-down menu. They draw through Crt and read keys (and, where the mouse
// switches say so, buttons) through it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pstring.hpp"
#include "platform/toolkit/crt.hpp"

// ---- Pick list ------------------------------------------------------------------

// In the toolkit's order: entry, frame, header, highlighted entry (the bar),
// alternate entry, alternate highlighted entry.
using PickColours = std::array<std::uint8_t, 6>;

enum class PickExit { kSelect, kQuit, kUser1, kUser2, kUser3 };  // user exits: Alt D, Alt E, Alt S
enum class PickSearch { kSingleChar, kIncremental };

struct PickListSpec {
  std::function<std::string(int)> itemText;  // 1-based item number to its shown text
  int count = 0;
  WindowRect rect;  // the frame's corners; the bottom moves up to fit the rows
  bool framed = true;
  PickColours colours{};
  std::string header;
  int columns = 1;  // filled column by column
  PickSearch search = PickSearch::kSingleChar;
  int incrementalMax = 16;  // longest incremental search text
};

// Shows the list; `choice` holds the first highlighted item on entry and the
// highlighted one on exit. Restores the screen under the list before it returns.
PickExit PickList(Crt& crt, const PickListSpec& spec, int& choice);

// ---- Entry screen -----------------------------------------------------------------

enum class EntryExit { kFinish, kAbandon, kHelp, kOther };

struct EntryAttrs {
  std::uint8_t prompt = 14;
  std::uint8_t field = 0x70;
  std::uint8_t selected = 0x20;  // the field being edited
  std::uint8_t control = 0x0B;   // control characters inside a field
};

class EntryScreen {
 public:
  explicit EntryScreen(Crt& crt);
  void setAttrs(const EntryAttrs& attrs) { attrs_ = attrs; }
  // Typing past a field's end goes on in the next field; Left at its start
  // goes back to the end of the previous one.
  void setAutoAdvance(bool on) { autoAdvance_ = on; }
  void setMouse(bool on) { mouse_ = on; }

  // A text field: picture characters "X" (as typed), "!" (letters upper-cased),
  // "9" (digits); the picture's length is the field's maximum length.
  void addText(std::string prompt, int promptRow, int promptCol, std::string picture, int fieldRow,
               int fieldCol, PStringRef value, bool hidden = false);
  // A number field over one byte, refused outside [min, max] with a hint.
  void addNumber(std::string prompt, int promptRow, int promptCol, std::string picture,
                 int fieldRow, int fieldCol, std::uint8_t& value, int min, int max);

  // Finish: Ctrl Enter, Ctrl K D, Ctrl K Q and the Crt's entryFinishKeys; abandon:
  // Esc, Ctrl Break; help: F1. Blanks at both ends of a field are removed when
  // it is left with any command but abandon.
  EntryExit edit();

  ~EntryScreen();
  EntryScreen(const EntryScreen&) = delete;
  EntryScreen& operator=(const EntryScreen&) = delete;

 private:
  struct Field;
  struct Session;  // one run of edit()
  Crt& crt_;
  EntryAttrs attrs_;
  bool autoAdvance_ = false;
  bool mouse_ = false;
  bool insert_ = true;  // insert or overtype; Ins toggles it for the screen's whole life
  std::vector<std::unique_ptr<Field>> fields_;
};

// ---- Line editor -----------------------------------------------------------------

struct LineEditAttrs {
  std::uint8_t prompt = 0x07;
  std::uint8_t field = 0x70;
  std::uint8_t control = 0x4F;
};

// Reads a line at (row, col) after the prompt; true when Esc abandoned it (the
// text is then unchanged). Hidden mode shows each typed character as
// character 0 (an empty cell) and the rest of the field as blanks.
bool ReadLine(Crt& crt, std::string_view prompt, int row, int col, int maxLength,
              const LineEditAttrs& attrs, bool hidden, std::string& text);

// Shows the prompt in `attr` and waits for a key whose character is in the
// accepted set; returns it with letters turned to upper case. A blank in
// attribute 15 marks where the key is read. Mouse buttons count when the line
// editor's key-or-button switch is on.
using KeySet = std::bitset<256>;
KeySet AllKeys();
KeySet KeysOf(std::string_view chars);
std::uint8_t ReadKeyPrompt(Crt& crt, std::string_view prompt, int row, int col, std::uint8_t attr,
                           const KeySet& accepted);

// ---- Pull-down menu -------------------------------------------------------------

struct PullDownSettings {
  int left = 1;
  int top = 1;
  FrameChars frame = kSingleFrame;
  int gap = 3;  // columns between main picks
  bool restoreScreen = true;
  bool escOnBar = true;
  std::uint8_t textAttr = 0x07;
  std::uint8_t hotAttr = 0x4F;
  std::uint8_t barHighlightAttr = 0x4F;  // highlighted main pick
  std::uint8_t subHighlightAttr = 0x4F;  // highlighted sub-pick
  std::uint8_t frameAttr = 0x0F;
  bool mouse = false;
};

// Lines starting with "\" are main picks, "\\" ends. mainPick and subPick are
// the starting picks and, on return, the chosen ones; mainPick 0 means Esc on
// the bar. Returns false when the definition breaks the menu's limits.
bool PullDownMenu(Crt& crt, const std::vector<std::string>& definition,
                  const PullDownSettings& settings, int& mainPick, int& subPick);
