// The entry screen: prompts and fields on the screen, edited one field at a
// time until an exit command. Each field's value goes back into its variable
// when the field is left and when the screen ends.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/field_editing.hpp"
#include "platform/toolkit/widget_input.hpp"
#include "platform/toolkit/widgets.hpp"

namespace {

using widgets::Input;
using widgets::InputReader;
using widgets::IsPrintable;
using widgets::SameKey;

constexpr std::uint8_t kHintAttr = 0x4F;
constexpr int kHintRow = 25;

std::string TrimSpaces(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A number field's text as a value; false when it is not a number of a byte's size.
bool ParseNumber(const std::string& text, int& value) {
  std::string t = TrimSpaces(text);
  value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > 255) return false;
  }
  return true;
}

bool IsFinishAfterCtrlK(BiosKey k) {
  std::uint8_t c = widgets::UpperAscii(k.ch);
  return c == 4 || c == 'D' || c == 17 || c == 'Q';
}

}  // namespace

struct EntryScreen::Field {
  std::string prompt;
  int promptRow = 0, promptCol = 0;
  std::string picture;
  int row = 0, col = 0;
  int width = 0;  // the picture's length, at most the variable's capacity
  bool hidden = false;
  std::optional<PStringRef> text;
  std::uint8_t* number = nullptr;
  int min = 0, max = 255;

  bool holds(int r, int c) const { return r == row && c >= col && c < col + width; }
  bool inRange(int value) const { return value >= min && value <= max; }
};

// One run of edit(): the working texts, the field being edited and the cursor.
struct EntryScreen::Session {
  enum class Commit { kLeave, kLenient, kAbandon };

  EntryScreen& screen;
  Crt& crt;
  std::vector<std::string> texts;
  // Each field's variable as it was when the run began: a value wider than
  // its field (from a file) goes back whole unless its text was changed.
  std::vector<std::string> wholeValues;
  std::vector<std::string> shownValues;
  int current = 0;
  std::size_t pos = 0;
  bool fresh = true;       // the next printable key replaces the whole field
  bool ctrlKSeen = false;  // the first half of Ctrl K D or Ctrl K Q
  std::vector<Cell> savedHintRow;

  explicit Session(EntryScreen& s) : screen(s), crt(s.crt_) {
    for (const auto& f : screen.fields_) {
      texts.push_back(valueText(*f));
      wholeValues.push_back(f->number ? std::string() : f->text->str());
    }
    shownValues = texts;
  }

  Field& field() { return *screen.fields_[static_cast<std::size_t>(current)]; }
  int count() const { return static_cast<int>(screen.fields_.size()); }

  static std::string valueText(const Field& f) {
    if (f.number) return std::to_string(*f.number);
    return Cut(f.text->str(), static_cast<std::size_t>(f.width));
  }

  void drawPrompts() {
    for (const auto& f : screen.fields_) {
      crt.fastWrite(f->prompt, f->promptRow, f->promptCol, screen.attrs_.prompt);
    }
  }

  void drawField(int index) {
    const Field& f = *screen.fields_[static_cast<std::size_t>(index)];
    const std::string& t = texts[static_cast<std::size_t>(index)];
    std::uint8_t attr = index == current ? screen.attrs_.selected : screen.attrs_.field;
    for (int i = 0; i < f.width; ++i) {
      Cell cell{' ', attr};
      if (i < static_cast<int>(t.size())) {
        auto ch = static_cast<std::uint8_t>(t[static_cast<std::size_t>(i)]);
        if (f.hidden) {
          cell.ch = '*';
        } else if (ch < 32) {
          cell = Cell{static_cast<std::uint8_t>(ch + 64), screen.attrs_.control};  // ^A shows as A
        } else {
          cell.ch = ch;
        }
      }
      crt.fastWrite(std::string(1, static_cast<char>(cell.ch)), f.row, f.col + i, cell.attr);
    }
  }

  void drawFields() {
    for (int i = 0; i < count(); ++i) drawField(i);
    if (count() == 0) return;
    const Field& f = field();
    int shown = std::min(static_cast<int>(pos), std::max(f.width - 1, 0));
    VideoMemory& v = crt.video();
    v.cursorRow = std::clamp(f.row, 1, kScreenRows);
    v.cursorCol = std::clamp(f.col + shown, 1, v.columns());
  }

  void showHint(const Field& f) {
    clearHint();
    WindowRect row{1, kHintRow, crt.video().columns(), kHintRow};
    savedHintRow = crt.saveRect(row);
    std::string text =
        " Value must be from " + std::to_string(f.min) + " to " + std::to_string(f.max) + " ";
    int col = (crt.video().columns() - static_cast<int>(text.size())) / 2 + 1;
    crt.fastWrite(text, kHintRow, col, kHintAttr);
    crt.console().bell();
  }

  void clearHint() {
    if (savedHintRow.empty()) return;
    crt.restoreRect(WindowRect{1, kHintRow, crt.video().columns(), kHintRow}, savedHintRow);
    savedHintRow.clear();
  }

  // Writes the field's text back into its variable. Leaving trims the blanks
  // at both ends and refuses a number outside the range (false, with the
  // hint); the lenient and abandon commits never refuse but store only a
  // number within the range, and abandon keeps the text as typed.
  bool commit(Commit how) {
    if (count() == 0) return true;
    Field& f = field();
    auto index = static_cast<std::size_t>(current);
    std::string& t = texts[index];
    bool untouched = t == shownValues[index];
    if (how != Commit::kAbandon) t = TrimSpaces(t);
    if (f.number) {
      int value = 0;
      bool ok = ParseNumber(t, value) && f.inRange(value);
      if (!ok) {
        if (how == Commit::kLeave) showHint(f);
        return how != Commit::kLeave;
      }
      *f.number = static_cast<std::uint8_t>(value);
      if (how != Commit::kAbandon) t = std::to_string(value);
    } else if (untouched && wholeValues[index].size() > shownValues[index].size()) {
      f.text->assign(how == Commit::kAbandon ? wholeValues[index] : TrimSpaces(wholeValues[index]));
    } else {
      f.text->assign(t);
    }
    return true;
  }

  void enter(int index, std::size_t at, bool replaceOnType) {
    current = index;
    pos = std::min(at, texts[static_cast<std::size_t>(current)].size());
    fresh = replaceOnType;
  }

  // Leaves the field for another; stays when the field refuses its value.
  bool moveTo(int index, std::size_t at = 0, bool replaceOnType = true) {
    if (count() == 0) return false;
    if (!commit(Commit::kLeave)) return false;
    enter((index % count() + count()) % count(), at, replaceOnType);
    return true;
  }

  // A number field elsewhere that holds a value outside its range (one never
  // visited, loaded from a file), or -1.
  int firstOutOfRange() const {
    for (int i = 0; i < count(); ++i) {
      const Field& f = *screen.fields_[static_cast<std::size_t>(i)];
      if (f.number && !f.inRange(*f.number)) return i;
    }
    return -1;
  }

  // True when the screen may finish; otherwise the refused field is edited again.
  bool finish() {
    if (!commit(Commit::kLeave)) return false;
    int bad = firstOutOfRange();
    if (bad < 0) return true;
    enter(bad, 0, true);
    showHint(field());
    return false;
  }

  void typeChar(std::uint8_t c) {
    Field& f = field();
    std::string& t = texts[static_cast<std::size_t>(current)];
    if (fresh) {
      t.clear();
      pos = 0;
      fresh = false;
    }
    std::uint8_t pic = pos < f.picture.size() ? static_cast<std::uint8_t>(f.picture[pos]) : 'X';
    if ((pic == '9' || f.number) && (c < '0' || c > '9')) return;
    if (pic == '!') c = widgets::UpperAscii(c);
    if (!widgets::TypeIntoField(static_cast<char>(c), t, pos, screen.insert_, f.width)) return;
    // Carrying on stops at the last field rather than jumping back to the first.
    bool last = current + 1 == count();
    if (screen.autoAdvance_ && !last && static_cast<int>(pos) >= f.width) moveTo(current + 1);
  }

  // Keys that edit or move inside the field; Left at its start goes on into
  // the previous field when fields carry on.
  void editKey(BiosKey k) {
    if (SameKey(k, keys::kLeft) && pos == 0 && screen.autoAdvance_ && current > 0) {
      int previous = current - 1;
      if (!moveTo(previous, texts[static_cast<std::size_t>(previous)].size(), false)) {
        fresh = false;
      }
      return;
    }
    std::string& t = texts[static_cast<std::size_t>(current)];
    if (widgets::EditField(k, t, pos, screen.insert_) == widgets::EditStep::kEdited) {
      fresh = false;
    }
  }

  bool isFinishKey(BiosKey k) const {
    if (SameKey(k, keys::kCtrlEnter)) return true;
    for (BiosKey extra : crt.entryFinishKeys) {
      if (SameKey(k, extra)) return true;
    }
    return false;
  }

  // Handles one key; true with `exit` set when the screen ends.
  bool handleKey(BiosKey k, EntryExit& exit) {
    if (ctrlKSeen) {
      ctrlKSeen = false;
      if (IsFinishAfterCtrlK(k) && finish()) {
        exit = EntryExit::kFinish;
        return true;
      }
      return false;  // an unknown second key is dropped with its prefix
    }
    if (isFinishKey(k)) {
      if (!finish()) return false;
      exit = EntryExit::kFinish;
      return true;
    }
    if (SameKey(k, keys::kEsc) || SameKey(k, keys::kCtrlBreak)) {
      commit(Commit::kAbandon);
      exit = EntryExit::kAbandon;
      return true;
    }
    if (SameKey(k, keys::kF1)) {
      commit(Commit::kLenient);
      exit = EntryExit::kHelp;
      return true;
    }
    if (SameKey(k, keys::Ctrl('k'))) {
      ctrlKSeen = true;
      return false;
    }
    if (count() == 0) return false;
    if (SameKey(k, keys::kEnter) || SameKey(k, keys::kTab) || SameKey(k, keys::kDown)) {
      moveTo(current + 1);
    } else if (SameKey(k, keys::kShiftTab) || SameKey(k, keys::kUp)) {
      moveTo(current - 1);
    } else if (IsPrintable(k)) {
      typeChar(k.ch);
    } else {
      editKey(k);
    }
    return false;
  }

  bool handleClick(const Input& in, EntryExit& exit) {
    ctrlKSeen = false;
    if (in.both) return handleKey(keys::kF1, exit);
    if (in.right || in.middle) return handleKey(keys::kEsc, exit);
    for (int i = 0; i < count(); ++i) {
      const Field& f = *screen.fields_[static_cast<std::size_t>(i)];
      if (!f.holds(in.row, in.col)) continue;
      auto at = static_cast<std::size_t>(in.col - f.col);
      if (i == current) {
        enter(i, at, false);
      } else {
        moveTo(i, at, false);
      }
      return false;
    }
    // Off the fields the left button is Enter when buttons count as keys.
    if (crt.mouse.entryKeyOrButton) return handleKey(keys::kEnter, exit);
    return false;
  }

  EntryExit run() {
    bool mouse = screen.mouse_ || crt.mouse.entryKeyOrButton;
    MouseState& m = crt.console().mouse();
    int mouseLevel = m.showLevel;
    if (mouse && m.present) crt.mouseShow();
    bool cursorWasVisible = crt.video().cursorVisible;
    crt.normalCursor();

    drawPrompts();
    InputReader reader(crt, mouse);
    EntryExit exit = EntryExit::kOther;
    for (;;) {
      drawFields();
      Input in = reader.next();
      if (in.kind == Input::Kind::kMove || in.kind == Input::Kind::kWheel) continue;
      clearHint();
      bool done = in.kind == Input::Kind::kKey ? handleKey(in.key, exit) : handleClick(in, exit);
      if (done) break;
    }
    // The field just left shows in the field attribute again.
    current = -1;
    for (int i = 0; i < count(); ++i) drawField(i);
    clearHint();
    m.showLevel = mouseLevel;
    if (!cursorWasVisible) crt.hiddenCursor();
    return exit;
  }
};

EntryScreen::EntryScreen(Crt& crt) : crt_(crt) {}
EntryScreen::~EntryScreen() = default;

void EntryScreen::addText(std::string prompt, int promptRow, int promptCol, std::string picture,
                          int fieldRow, int fieldCol, PStringRef value, bool hidden) {
  auto f = std::make_unique<Field>();
  f->prompt = std::move(prompt);
  f->promptRow = promptRow;
  f->promptCol = promptCol;
  f->width = static_cast<int>(std::min(picture.size(), value.capacity));
  f->picture = std::move(picture);
  f->row = fieldRow;
  f->col = fieldCol;
  f->hidden = hidden;
  f->text = value;
  fields_.push_back(std::move(f));
}

void EntryScreen::addNumber(std::string prompt, int promptRow, int promptCol, std::string picture,
                            int fieldRow, int fieldCol, std::uint8_t& value, int min, int max) {
  auto f = std::make_unique<Field>();
  f->prompt = std::move(prompt);
  f->promptRow = promptRow;
  f->promptCol = promptCol;
  f->width = static_cast<int>(picture.size());
  f->picture = std::move(picture);
  f->row = fieldRow;
  f->col = fieldCol;
  f->number = &value;
  f->min = std::max(min, 0);
  f->max = std::min(max, 255);
  fields_.push_back(std::move(f));
}

EntryExit EntryScreen::edit() {
  Session session(*this);
  return session.run();
}
