#include "helpviewer/viewer.hpp"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>

#include "helpviewer/char_width.hpp"
#include "helpviewer/text_document.hpp"
#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace {

constexpr int kWheelRows = 3;
constexpr int kFindLength = 200;
constexpr int kGutter = 8;  // a line number's cells, and the blank after it
constexpr std::int64_t kNoLimit = INT64_MAX / 2;
constexpr std::string_view kLongHint =
    " \u2191\u2193 PgUp PgDn Home End = Move; / = Find; h = Keys; q = Leave ";
constexpr std::string_view kShortHint = " / = Find; h = Keys; q = Leave ";

// The next character of UTF-8 `text` at `at` (valid: the rows are made so),
// and its length.
char32_t NextChar(std::string_view text, std::size_t at, std::size_t& length) {
  auto b = static_cast<std::uint8_t>(text[at]);
  length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (at + length > text.size()) {
    length = 1;
    return U'?';
  }
  char32_t cp = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    cp = cp << 6 | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
  }
  return cp;
}

// Cells in UTF-8 `text` takes.
int CellsOf(std::string_view text) {
  int cells = 0;
  for (std::size_t at = 0, n = 0; at < text.size(); at += n)
    cells += CharWidth(NextChar(text, at, n));
  return cells;
}

// What a row's bytes are marked as: nothing, a match, the current match.
constexpr std::uint8_t kUnmarked = 0, kMatch = 1, kCurrent = 2;

class Viewer {
 public:
  Viewer(Crt& crt, std::string_view header, std::string_view titleLine, ByteSource& source,
         const ViewerColours& colours, const ViewerOptions& options, bool keysView)
      : crt_(crt),
        console_(crt.console()),
        header_(ShownText(header)),
        titleLine_(titleLine),
        source_(source),
        colours_(colours),
        options_(options),
        keysView_(keysView) {}

  void run();

 private:
  enum class Action { kNone, kLeave };
  struct Event {
    enum class Kind { kKey, kWheel, kLeave, kResize } kind = Kind::kKey;
    BiosKey key{};
    char32_t text = 0;
    int wheel = 0;
  };

  // Takes the device's size; a new width lays the text out anew, with the
  // row that held the window's top line at the top again.
  void layOut();
  int textRows() const { return std::max(1, size_.rows - 2); }
  int textWidth() const { return std::max(1, size_.cols - (options_.lineNumbers ? kGutter : 0)); }
  void put(int row, int col, char32_t ch, std::uint8_t attr, std::uint8_t style = 0);
  // A combining mark over the character in (row, col), or the wide one that
  // covers it.
  void addMark(int row, int col, char32_t mark);
  // Writes UTF-8 text from (row, col), as far as `limit` cells; returns the
  // cells written.
  int write(int row, int col, std::string_view text, std::uint8_t attr, int limit);
  void fillRow(int row, std::uint8_t attr);
  void draw();
  void drawRow(int screenRow, const TextRow& row, const std::vector<std::uint8_t>& marks,
               bool firstOfLine);
  void drawStatus();
  void status(std::string_view text, std::uint8_t attr);
  bool progress(const ReadProgress& p);
  // Moves the window's top as near `wanted` as the text allows; a top past
  // the last page (where a search put it) stays until the window moves up.
  void moveTo(std::int64_t wanted);
  std::int64_t lastTop() const {
    return std::max<std::int64_t>(0, document_->rowsKnown() - textRows());
  }
  void search(bool backward, bool repeat);
  void askAndSearch(bool backward);
  void tellPlace();
  Event nextEvent();
  Action act(const Event& event);
  void noteReadError();

  Crt& crt_;
  Console& console_;
  std::string header_;
  std::string titleLine_;
  ByteSource& source_;
  ViewerColours colours_;
  ViewerOptions options_;
  bool keysView_;
  TextScreenSize size_{0, 0};
  std::unique_ptr<TextDocument> document_;
  std::int64_t top_ = 0;
  std::string wanted_;  // the last text searched for (UTF-8)
  bool backward_ = false;
  std::optional<TextPosition> match_;
  std::string notice_;  // shown on the status line until the next key
  std::string number_;  // digits typed before g, G or %
  bool leave_ = false;  // q or Esc stopped a long read
  std::uint64_t lastProgressMs_ = 0;
  bool errorNoted_ = false;
};

void Viewer::layOut() {
  TextScreenSize size = console_.deviceSize();
  size.rows = std::max(size.rows, 1);
  size.cols = std::max(size.cols, 1);
  if (size == size_ && document_) return;
  bool widthChanged =
      !document_ || textWidth() != std::max(1, size.cols - (options_.lineNumbers ? kGutter : 0));
  size_ = size;
  console_.textScreen().resize(size_);
  if (!widthChanged) return;
  std::uint64_t topOffset = 0;
  if (document_ && top_ > 0) {
    std::vector<TextRow> rows = document_->rows(top_, 1);
    if (!rows.empty()) topOffset = rows.front().offset;
  }
  document_ = std::make_unique<TextDocument>(source_, textWidth(), options_.lineNumbers);
  auto check = [this](const ReadProgress& p) { return progress(p); };
  document_->start(check);
  match_.reset();
  top_ = 0;
  if (topOffset == 0) return;
  // The row that holds the old top's first byte.
  for (std::int64_t step = 1024;; step *= 2) {
    if (document_->reach(top_ + step, check) != TextDocument::Reach::kDone) break;
    std::int64_t known = document_->rowsKnown();
    std::vector<TextRow> last = document_->rows(std::max<std::int64_t>(0, known - 1), 1);
    if (document_->complete() || (!last.empty() && last.front().offset >= topOffset)) break;
  }
  std::int64_t lo = 0, hi = std::max<std::int64_t>(0, document_->rowsKnown() - 1);
  while (lo < hi) {
    std::int64_t mid = lo + (hi - lo + 1) / 2;
    std::vector<TextRow> rows = document_->rows(mid, 1);
    if (!rows.empty() && rows.front().offset <= topOffset) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  top_ = lo;
}

void Viewer::put(int row, int col, char32_t ch, std::uint8_t attr, std::uint8_t style) {
  if (row < 1 || row > size_.rows || col < 1 || col > size_.cols) return;
  TextCell& cell = console_.textScreen().at(row, col);
  cell = TextCell{};
  cell.ch = ch;
  cell.attr = attr;
  cell.style = style;
}

void Viewer::addMark(int row, int col, char32_t mark) {
  if (row < 1 || row > size_.rows || col < 1 || col > size_.cols) return;
  TextCell* cell = &console_.textScreen().at(row, col);
  if (cell->ch == TextCell::kWideRight && col > 1) cell = &console_.textScreen().at(row, col - 1);
  // The cell holds one mark; more on the same letter are left out.
  if (cell->mark == 0 && mark <= 0xFFFF) cell->mark = static_cast<char16_t>(mark);
}

int Viewer::write(int row, int col, std::string_view text, std::uint8_t attr, int limit) {
  int used = 0;
  for (std::size_t at = 0, n = 0; at < text.size(); at += n) {
    char32_t cp = NextChar(text, at, n);
    int width = CharWidth(cp);
    if (width == 0) {
      if (used > 0) addMark(row, col + used - 1, cp);
      continue;
    }
    if (used + width > limit || col + used + width - 1 > size_.cols) break;
    put(row, col + used, cp, attr);
    if (width == 2) put(row, col + used + 1, TextCell::kWideRight, attr);
    used += width;
  }
  return used;
}

void Viewer::fillRow(int row, std::uint8_t attr) {
  for (int c = 1; c <= size_.cols; ++c) put(row, c, U' ', attr);
}

void Viewer::drawRow(int screenRow, const TextRow& row, const std::vector<std::uint8_t>& marks,
                     bool firstOfLine) {
  int col = 1;
  if (options_.lineNumbers) {
    std::string number = firstOfLine && row.line >= 0 ? std::to_string(row.line + 1) : "";
    if (number.size() < kGutter - 1) number.insert(0, kGutter - 1 - number.size(), ' ');
    write(screenRow, 1, number, colours_.place, kGutter - 1);
    col += kGutter;
  }
  std::size_t style = 0;
  int used = 0;
  for (std::size_t at = 0, n = 0; at < row.text.size(); at += n) {
    char32_t cp = NextChar(row.text, at, n);
    int width = CharWidth(cp);
    std::uint8_t attr = colours_.text;
    std::uint8_t look = 0;
    while (style < row.styles.size() && row.styles[style].end <= at) ++style;
    if (style < row.styles.size() && row.styles[style].begin <= at) look = row.styles[style].style;
    std::uint8_t mark = at < marks.size() ? marks[at] : kUnmarked;
    if (mark == kMatch) attr = colours_.found;
    if (mark == kCurrent) {
      attr = colours_.current;
      look |= colours_.currentStyle;
    }
    if (width == 0) {
      // A mark goes over the character before it, in that character's cell.
      if (used > 0) addMark(screenRow, col + used - 1, cp);
      continue;
    }
    if (col + used + width - 1 > size_.cols) break;
    put(screenRow, col + used, cp, attr, look);
    if (width == 2) put(screenRow, col + used + 1, TextCell::kWideRight, attr, look);
    used += width;
  }
}

void Viewer::draw() {
  TextScreen& screen = console_.textScreen();
  for (TextCell& cell : screen.cells) {
    cell = TextCell{};
    cell.attr = colours_.text;
  }
  fillRow(1, colours_.title);
  int used = write(1, 1, header_, colours_.title, size_.cols);
  int titleCells = CellsOf(titleLine_);
  if (used + titleCells + 1 <= size_.cols) {
    write(1, size_.cols - titleCells + 1, titleLine_, colours_.title, titleCells);
  }
  // One row before the window and one after, for matches that a wrap splits.
  int shown = textRows();
  std::int64_t first = std::max<std::int64_t>(0, top_ - 1);
  std::vector<TextRow> rows = document_->rows(first, shown + 2);
  int offset = static_cast<int>(top_ - first);
  std::vector<std::vector<std::uint8_t>> marked(rows.size());
  if (!wanted_.empty()) {
    std::string needle = TextDocument::Fold(wanted_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TextRow* next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
      for (int column : TextDocument::MatchesIn(rows[i], next, needle)) {
        std::uint8_t kind = match_ && match_->row == first + static_cast<std::int64_t>(i) &&
                                    match_->column == column
                                ? kCurrent
                                : kMatch;
        std::size_t row = i;
        std::size_t at = static_cast<std::size_t>(column);
        for (std::size_t k = 0; k < needle.size() && row < rows.size(); ++k, ++at) {
          if (at >= rows[row].text.size()) {
            ++row;
            at = 0;
            if (row >= rows.size()) break;
          }
          marked[row].resize(rows[row].text.size());
          marked[row][at] = std::max(marked[row][at], kind);
        }
      }
    }
  }
  for (int r = 0; r < shown; ++r) {
    std::size_t index = static_cast<std::size_t>(offset + r);
    int screenRow = 2 + r;
    if (index >= rows.size()) {
      // Past the end, as far as the text is known to end.
      if (document_->complete() && top_ + r >= document_->rowsKnown()) {
        put(screenRow, 1, U'~', colours_.place);
      }
      continue;
    }
    // Index 0 is drawn only when it is the text's first row.
    bool firstOfLine = index == 0 || !rows[index - 1].wrapped;
    drawRow(screenRow, rows[index], marked[index], firstOfLine);
  }
  drawStatus();
}

void Viewer::status(std::string_view text, std::uint8_t attr) {
  fillRow(size_.rows, 0x07);
  write(size_.rows, 1, text, attr, size_.cols);
}

void Viewer::drawStatus() {
  if (!notice_.empty()) {
    status(notice_, colours_.found);
    return;
  }
  fillRow(size_.rows, 0x07);
  std::int64_t count = document_->rowsKnown();
  std::int64_t last = std::min(top_ + textRows(), count);
  std::string place = " Line " + std::to_string(count == 0 ? 0 : std::min(top_ + 1, count)) + "-" +
                      std::to_string(last) + " of " + std::to_string(count) +
                      (document_->complete() ? " " : "+ ");
  if (!number_.empty()) place += " " + number_ + "_ ";
  int used = write(size_.rows, 1, place, colours_.place, size_.cols);
  // The key line gives way to the place, never the other way round; it is
  // drawn whole or not at all.
  int room = size_.cols - used - 1;
  std::string_view hint = kLongHint;
  if (CellsOf(hint) > room) hint = kShortHint;
  if (CellsOf(hint) > room) return;
  write(size_.rows, size_.cols - CellsOf(hint) + 1, hint, colours_.hint, CellsOf(hint));
}

bool Viewer::progress(const ReadProgress& p) {
  std::uint64_t now = console_.nowMs();
  if (size_.rows > 0 && (now - lastProgressMs_ >= 100 || lastProgressMs_ == 0)) {
    lastProgressMs_ = now == 0 ? 1 : now;
    std::string line = p.waiting ? " Waiting for the input" : " Reading";
    // Appended piece by piece: GCC 12 misreads "text" + std::string in
    // optimised builds.
    if (p.size > 0) {
      line += ' ';
      line += std::to_string(std::min<std::uint64_t>(100, p.bytes * 100 / p.size));
      line += '%';
    } else {
      line += ", ";
      line += std::to_string(p.bytes >> 20);
      line += " MB";
    }
    line += ", line ";
    line += std::to_string(p.rows);
    line += "; any key stops ";
    status(line, colours_.place);
    crt_.flush();
  }
  if (!console_.keyWaiting()) return true;
  BiosKey key = console_.readKey();
  if (key == keys::kEsc || (!key.extended() && (key.ch == 'q' || key.ch == 'Q'))) leave_ = true;
  return false;
}

void Viewer::moveTo(std::int64_t wanted) {
  wanted = std::max<std::int64_t>(0, wanted);
  auto check = [this](const ReadProgress& p) { return progress(p); };
  if (document_->reach(wanted + textRows(), check) == TextDocument::Reach::kStopped) {
    notice_ = " Stopped at line " + std::to_string(document_->rowsKnown()) + " ";
  }
  std::int64_t limit = std::max(lastTop(), wanted > top_ ? top_ : wanted);
  top_ = std::min(wanted, limit);
  noteReadError();
}

void Viewer::noteReadError() {
  if (errorNoted_ || document_->readError().empty()) return;
  errorNoted_ = true;
  notice_ = " The input cannot be read further: " + document_->readError() + " ";
}

void Viewer::search(bool backward, bool repeat) {
  TextPosition from{top_, 0};
  bool visible = match_ && match_->row >= top_ - 1 && match_->row < top_ + textRows();
  if (repeat && visible) {
    from = *match_;
    if (!backward) ++from.column;
  }
  bool found = false;
  TextPosition at;
  auto check = [this](const ReadProgress& p) { return progress(p); };
  TextDocument::Reach r = document_->find(wanted_, from, backward, found, at, check);
  if (r == TextDocument::Reach::kStopped) {
    notice_ = " The search stopped at line " + std::to_string(document_->rowsKnown()) + " ";
    return;
  }
  if (!found) {
    match_.reset();
    notice_ = " Not found: " + wanted_ + " ";
    return;
  }
  bool wrapped = backward ? !(at < from) : at < from;
  match_ = at;
  // The match's row at the top, as far down as the text goes.
  document_->reach(at.row + textRows(), check);
  top_ = std::min(at.row, std::max<std::int64_t>(0, document_->rowsKnown() - 1));
  if (wrapped) notice_ = backward ? " Search wrapped to the end " : " Search wrapped to the top ";
  noteReadError();
}

void Viewer::askAndSearch(bool backward) {
  std::string prompt = backward ? " Find backward: " : " Find: ";
  std::string text;
  for (;;) {
    layOut();
    draw();
    fillRow(size_.rows, 0x07);
    int used = write(size_.rows, 1, prompt, colours_.hint, size_.cols);
    // The end of a long text shows when the row cannot hold all of it.
    std::string_view shown = text;
    while (CellsOf(shown) > size_.cols - used - 1 && !shown.empty()) {
      std::size_t n = 0;
      NextChar(shown, 0, n);
      shown.remove_prefix(n);
    }
    write(size_.rows, used + 1, shown, colours_.text, size_.cols - used);
    crt_.flush();
    Event e = nextEvent();
    if (e.kind == Event::Kind::kResize) continue;
    if (e.kind == Event::Kind::kLeave) return;
    if (e.kind != Event::Kind::kKey) continue;
    if (e.key == keys::kEsc || e.key == keys::kCtrlBreak) return;
    if (e.key.ch == '\r') break;
    if (e.key == keys::kBackspace) {
      // The last character, with the marks over it.
      while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t n = 0;
        char32_t cp = NextChar(text, start, n);
        text.resize(start);
        if (CharWidth(cp) != 0) break;
      }
      continue;
    }
    char32_t cp = e.text;
    if (cp == 0 && !e.key.extended() && e.key.ch >= 0x20) cp = cp437::CodePoint(e.key.ch);
    if (cp == 0 || static_cast<int>(text.size()) >= kFindLength) continue;
    AppendUtf8(cp, text);
  }
  backward_ = backward;
  if (text.empty()) {
    // Enter alone repeats the last search, in the direction now asked for.
    if (!wanted_.empty()) search(backward, true);
    return;
  }
  wanted_ = text;
  match_.reset();
  search(backward, false);
}

void Viewer::tellPlace() {
  std::vector<TextRow> rows = document_->rows(top_, 1);
  std::string_view name = header_;
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::int64_t known = document_->rowsKnown();
  // Appended piece by piece, as in progress().
  std::string line = " ";
  line += name;
  if (!name.empty()) line += ' ';
  if (options_.lineNumbers && !rows.empty()) {
    line += "line ";
    line += std::to_string(rows.front().line + 1);
    line += ", ";
  }
  line += "rows ";
  line += std::to_string(std::min(top_ + 1, known));
  line += '-';
  line += std::to_string(std::min(top_ + textRows(), known));
  line += " of ";
  line += std::to_string(known);
  if (!document_->complete()) line += '+';
  std::uint64_t size = source_.knownSize();
  if (!rows.empty() && size > 0) {
    std::vector<TextRow> end = document_->rows(std::min(top_ + textRows(), known), 1);
    std::uint64_t at = end.empty() ? size : end.front().offset;
    line += ", byte ";
    line += std::to_string(at);
    line += " of ";
    line += std::to_string(size);
    line += " (";
    line += std::to_string(at * 100 / size);
    line += "%)";
  }
  line += ' ';
  notice_ = line;
}

Viewer::Event Viewer::nextEvent() {
  MouseState& m = console_.mouse();
  bool mouse = crt_.mousePresent();
  for (;;) {
    TextScreenSize now = console_.deviceSize();
    now.rows = std::max(now.rows, 1);
    now.cols = std::max(now.cols, 1);
    if (now != size_) return Event{Event::Kind::kResize};
    if (mouse) {
      if (m.wheel != 0) {
        Event e{Event::Kind::kWheel};
        e.wheel = m.wheel;
        m.wheel = 0;
        return e;
      }
      bool leave = m.presses[1] + m.presses[2] > 0;
      m.presses = {};
      if (leave) return Event{Event::Kind::kLeave};
    } else {
      m.presses = {};
      m.wheel = 0;
    }
    if (console_.keyWaiting()) {
      Event e;
      e.key = console_.readKey();
      e.text = e.key == keys::kUnicode ? console_.keyText() : 0;
      return e;
    }
    console_.waitEvent(-1);
  }
}

Viewer::Action Viewer::act(const Event& event) {
  BiosKey key = event.key;
  bool plain = !key.extended();
  std::uint8_t c = plain ? key.ch : 0;
  std::string typed = std::exchange(number_, {});
  std::int64_t count = 1;
  if (!typed.empty()) std::from_chars(typed.data(), typed.data() + typed.size(), count);
  if (plain && c >= '0' && c <= '9') {
    if (typed.size() < 15) typed.push_back(static_cast<char>(c));
    number_ = typed;
    return Action::kNone;
  }
  auto ctrl = [](char letter) { return static_cast<std::uint8_t>(letter - 'a' + 1); };
  int half = std::max(1, textRows() / 2);
  if (key == keys::kEsc || c == 'q' || c == 'Q') return Action::kLeave;
  if (key == keys::kUp || c == 'k' || c == 'y' || c == ctrl('p') || c == ctrl('y') ||
      c == ctrl('k')) {
    moveTo(top_ - count);
  } else if (key == keys::kDown || c == 'j' || c == 'e' || c == '\r' || c == ctrl('n') ||
             c == ctrl('e') || c == ctrl('j')) {
    moveTo(top_ + count);
  } else if (key == keys::kPgUp || c == 'b' || c == 'w' || c == ctrl('b') ||
             key == keys::Alt('v')) {
    moveTo(top_ - textRows() * count);
  } else if (key == keys::kPgDn || c == ' ' || c == 'f' || c == 'z' || c == ctrl('f') ||
             c == ctrl('v')) {
    moveTo(top_ + textRows() * count);
  } else if (c == 'd' || c == ctrl('d')) {
    moveTo(top_ + (typed.empty() ? half : count));
  } else if (c == 'u' || c == ctrl('u')) {
    moveTo(top_ - (typed.empty() ? half : count));
  } else if (key == keys::kHome || key == keys::kEnd || c == 'g' || c == 'G' || c == '<' ||
             c == '>') {
    bool toEnd = key == keys::kEnd || c == 'G' || c == '>';
    if (!typed.empty()) {
      moveTo(count - 1);  // line N, counted from 1
    } else if (toEnd) {
      // The last page, also from a top that a search put past it.
      moveTo(kNoLimit);
      if (notice_.empty()) top_ = lastTop();
    } else {
      moveTo(0);
    }
  } else if (c == '%') {
    auto check = [this](const ReadProgress& p) { return progress(p); };
    if (document_->reach(kNoLimit, check) == TextDocument::Reach::kStopped) {
      notice_ = " Stopped at line " + std::to_string(document_->rowsKnown()) + " ";
      return Action::kNone;
    }
    std::int64_t percent = typed.empty() ? 0 : std::min<std::int64_t>(count, 100);
    moveTo(document_->rowsKnown() * percent / 100);
  } else if (c == '/' || key == keys::kF7) {
    askAndSearch(false);
  } else if (c == '?') {
    askAndSearch(true);
  } else if ((key == keys::kF3 || c == 'n' || c == 'N') && !wanted_.empty()) {
    search(c == 'N' ? !backward_ : backward_, true);
  } else if (c == '=' || c == ctrl('g')) {
    tellPlace();
  } else if (c == 'r' || c == 'R' || c == ctrl('l') || c == ctrl('r')) {
    console_.showTextScreen(true);  // the whole screen is drawn anew
  } else if (c == ctrl('z')) {
    if (options_.stopAsJob) options_.stopAsJob();
  } else if ((c == 'h' || c == 'H' || key == keys::kF1) && !keysView_) {
    MemoryByteSource keysText(ViewerKeysText());
    ViewerOptions keysOptions;
    keysOptions.stopAsJob = options_.stopAsJob;
    Viewer keysView(crt_, " Keys of the viewer ", titleLine_, keysText, colours_, keysOptions,
                    true);
    keysView.run();
  }
  return Action::kNone;
}

void Viewer::run() {
  layOut();
  if (leave_) return;
  if (document_->binary())
    notice_ = " This looks like a binary file: its bytes are shown as they are ";
  for (;;) {
    layOut();
    // The screen is filled as far as the input allows, without waiting.
    auto dontWait = [](const ReadProgress& p) { return !p.waiting; };
    document_->reach(top_ + textRows() + 1, dontWait);
    noteReadError();
    draw();
    crt_.flush();
    bool screenShort = document_->rowsKnown() < top_ + textRows();
    if (screenShort && !document_->complete() && !console_.keyWaiting()) {
      source_.waitForData(100);  // a pipe's lines are shown as they come
      continue;
    }
    Event e = nextEvent();
    if (e.kind == Event::Kind::kResize) continue;
    if (e.kind == Event::Kind::kLeave) return;
    if (e.kind == Event::Kind::kWheel) {
      notice_.clear();
      moveTo(top_ + e.wheel * kWheelRows);
      continue;
    }
    notice_.clear();
    if (act(e) == Action::kLeave || leave_) return;
  }
}

}  // namespace

ViewerColours MonochromeViewerColours() {
  ViewerColours c;
  c.title = 0x70;
  c.place = 0x0F;
  c.found = 0x70;
  c.current = 0x70;
  c.currentStyle = TextCell::kUnderline;
  return c;
}

void ViewText(Crt& crt, std::string_view header, std::string_view titleLine, ByteSource& source,
              const ViewerColours& colours, const ViewerOptions& options) {
  Console& console = crt.console();
  bool wasShown = console.textScreenShown();
  console.showTextScreen(true);
  Viewer viewer(crt, header, titleLine, source, colours, options, false);
  viewer.run();
  console.showTextScreen(wasShown);
}
