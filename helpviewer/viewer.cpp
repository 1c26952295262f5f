#include "helpviewer/viewer.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "helpviewer/text_document.hpp"
#include "platform/toolkit/widget_input.hpp"
#include "platform/toolkit/widgets.hpp"

namespace {

constexpr int kWheelRows = 3;
constexpr int kFindLength = 40;
constexpr std::int64_t kNoLimit = INT64_MAX / 2;
constexpr std::string_view kLongHint =
    " \x18\x19 PgUp PgDn Home End = Move; / = Find; h = Keys; q = Leave ";
constexpr std::string_view kShortHint = " / = Find; h = Keys; q = Leave ";

// A header as the window shows it: a UTF-8 file name in code page 437.
std::string ShownHeader(std::string_view header) {
  MemoryByteSource bytes(header);
  TextDocument text(bytes, kTextWidth);
  text.start([](const ReadProgress&) { return false; });
  std::vector<TextRow> rows = text.rows(0, 1);
  return rows.empty() ? std::string() : rows.front().cells;
}

class Viewer {
 public:
  Viewer(Crt& crt, std::string_view header, std::string_view titleLine, ByteSource& source,
         const ViewerColours& colours, bool keysView)
      : crt_(crt),
        header_(ShownHeader(header)),
        titleLine_(titleLine),
        source_(source),
        colours_(colours),
        keysView_(keysView),
        document_(source, kTextWidth) {}

  void run();

 private:
  enum class Action { kNone, kLeave };

  void draw();
  void drawStatus();
  bool progress(const ReadProgress& p);
  // Moves the window's top as near `wanted` as the text allows.
  void moveTo(std::int64_t wanted);
  std::int64_t lastTop() const {
    return std::max<std::int64_t>(0, document_.rowsKnown() - kTextRows);
  }
  void search(bool backward, bool repeat);
  void askAndSearch(bool backward);
  Action act(BiosKey key);
  void noteReadError();

  Crt& crt_;
  std::string header_;
  std::string titleLine_;
  ByteSource& source_;
  ViewerColours colours_;
  bool keysView_;
  TextDocument document_;
  std::int64_t top_ = 0;
  std::string wanted_;  // the last text searched for
  bool backward_ = false;
  std::optional<TextPosition> match_;
  std::string notice_;  // shown on the status line until the next key
  std::string number_;  // digits typed before g, G or %
  bool leave_ = false;  // q or Esc stopped a long read
  std::uint64_t lastProgressMs_ = 0;
  bool errorNoted_ = false;
};

void Viewer::draw() {
  crt_.setWindow(1, 1, 80, 25);
  crt_.fillRect(WindowRect{1, 1, 80, 1}, Cell{' ', colours_.title});
  int titleCol = 1 + (80 - static_cast<int>(std::min<std::size_t>(titleLine_.size(), 80))) / 2;
  crt_.fastWrite(titleLine_, 1, titleCol, colours_.title);
  crt_.fillRect(WindowRect{1, 2, 80, 24}, Cell{0xB0, 0x07});
  WindowRect frame{kViewLeft, kViewTop, kViewRight, kViewBottom};
  crt_.fillRect(frame, Cell{' ', colours_.text});
  crt_.drawFrame(frame, kSingleFrame, colours_.frame);
  std::string shown(header_.substr(0, static_cast<std::size_t>(frame.width() - 2)));
  crt_.fastWrite(shown, kViewTop, kViewLeft + (frame.width() - static_cast<int>(shown.size())) / 2,
                 colours_.title);
  // One row before the window and one after, for matches that a wrap splits.
  std::int64_t first = std::max<std::int64_t>(0, top_ - 1);
  std::vector<TextRow> rows = document_.rows(first, kTextRows + 2);
  int offset = static_cast<int>(top_ - first);
  std::vector<std::vector<bool>> marked(rows.size());
  if (!wanted_.empty()) {
    std::string needle = TextDocument::Fold(wanted_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TextRow* next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
      for (int column : TextDocument::MatchesIn(rows[i], next, needle)) {
        std::size_t row = i;
        int col = column;
        for (std::size_t k = 0; k < needle.size() && row < rows.size(); ++k, ++col) {
          if (col >= static_cast<int>(rows[row].cells.size())) {
            ++row;
            col = 0;
            if (row >= rows.size()) break;
          }
          marked[row].resize(rows[row].cells.size());
          marked[row][static_cast<std::size_t>(col)] = true;
        }
      }
    }
  }
  for (int r = 0; r < kTextRows; ++r) {
    std::size_t index = static_cast<std::size_t>(offset + r);
    if (index >= rows.size()) break;
    const std::string& line = rows[index].cells;
    int screenRow = kViewTop + 1 + r;
    crt_.fastWrite(line, screenRow, kViewLeft + 1, colours_.text);
    for (std::size_t c = 0; c < marked[index].size(); ++c) {
      if (marked[index][c]) {
        crt_.fastWrite(std::string_view(line).substr(c, 1), screenRow,
                       kViewLeft + 1 + static_cast<int>(c), colours_.found);
      }
    }
  }
  drawStatus();
}

void Viewer::drawStatus() {
  crt_.fillRect(WindowRect{1, 25, 80, 25}, Cell{' ', 0x07});
  if (!notice_.empty()) {
    crt_.fastWrite(notice_.substr(0, 79), 25, 2, colours_.found);
    return;
  }
  std::int64_t count = document_.rowsKnown();
  std::int64_t last = std::min(top_ + kTextRows, count);
  std::string place = " Line " + std::to_string(count == 0 ? 0 : top_ + 1) + "-" +
                      std::to_string(last) + " of " + std::to_string(count) +
                      (document_.complete() ? " " : "+ ");
  if (!number_.empty()) place += " " + number_ + "_ ";
  crt_.fastWrite(place, 25, 1, colours_.place);
  // The key line gives way to the place, never the other way round.
  int room = 80 - static_cast<int>(place.size());
  std::string_view hint = kLongHint;
  if (static_cast<int>(hint.size()) + 1 > room) hint = kShortHint;
  if (static_cast<int>(hint.size()) + 1 > room) return;
  int col = std::max(27, 81 - static_cast<int>(hint.size()));
  if (col <= static_cast<int>(place.size()) + 1) col = static_cast<int>(place.size()) + 2;
  crt_.fastWrite(hint, 25, col, colours_.hint);
}

bool Viewer::progress(const ReadProgress& p) {
  std::uint64_t now = crt_.console().nowMs();
  if (now - lastProgressMs_ >= 100 || lastProgressMs_ == 0) {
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
    crt_.fillRect(WindowRect{1, 25, 80, 25}, Cell{' ', 0x07});
    crt_.fastWrite(line, 25, 2, colours_.place);
    crt_.flush();
  }
  if (!crt_.keyPressed()) return true;
  BiosKey key = crt_.readKey();
  if (key == keys::kEsc || (!key.extended() && (key.ch == 'q' || key.ch == 'Q'))) leave_ = true;
  return false;
}

void Viewer::moveTo(std::int64_t wanted) {
  wanted = std::max<std::int64_t>(0, wanted);
  auto check = [this](const ReadProgress& p) { return progress(p); };
  if (document_.reach(wanted + kTextRows, check) == TextDocument::Reach::kStopped) {
    notice_ = " Stopped at line " + std::to_string(document_.rowsKnown()) + " ";
  }
  top_ = std::min(wanted, lastTop());
  noteReadError();
}

void Viewer::noteReadError() {
  if (errorNoted_ || document_.readError().empty()) return;
  errorNoted_ = true;
  notice_ = " The input cannot be read further: " + document_.readError() + " ";
}

void Viewer::search(bool backward, bool repeat) {
  TextPosition from{top_, 0};
  bool visible = match_ && match_->row >= top_ - 1 && match_->row < top_ + kTextRows;
  if (repeat && visible) {
    from = *match_;
    if (!backward) ++from.column;
  }
  bool found = false;
  TextPosition at;
  auto check = [this](const ReadProgress& p) { return progress(p); };
  TextDocument::Reach r = document_.find(wanted_, from, backward, found, at, check);
  if (r == TextDocument::Reach::kStopped) {
    notice_ = " The search stopped at line " + std::to_string(document_.rowsKnown()) + " ";
    return;
  }
  if (!found) {
    match_.reset();
    notice_ = " Not found: " + wanted_ + " ";
    return;
  }
  match_ = at;
  moveTo(at.row);
  noteReadError();
}

void Viewer::askAndSearch(bool backward) {
  crt_.fillRect(WindowRect{1, 25, 80, 25}, Cell{' ', 0x07});
  std::string text;
  LineEditAttrs attrs;
  attrs.prompt = colours_.hint;
  attrs.field = colours_.text;
  bool abandoned = ReadLine(crt_, backward ? " Find backward: " : " Find: ", 25, 1, kFindLength,
                            attrs, false, text);
  crt_.hiddenCursor();
  if (abandoned) return;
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

Viewer::Action Viewer::act(BiosKey key) {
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
  if (key == keys::kEsc || c == 'q' || c == 'Q') return Action::kLeave;
  if (key == keys::kUp || c == 'k' || c == 'y') {
    moveTo(top_ - count);
  } else if (key == keys::kDown || c == 'j' || c == 'e' || c == '\r') {
    moveTo(top_ + count);
  } else if (key == keys::kPgUp || c == 'b') {
    moveTo(top_ - kTextRows * count);
  } else if (key == keys::kPgDn || c == ' ' || c == 'f') {
    moveTo(top_ + kTextRows * count);
  } else if (key == keys::kHome || key == keys::kEnd || c == 'g' || c == 'G' || c == '<' ||
             c == '>') {
    bool toEnd = key == keys::kEnd || c == 'G' || c == '>';
    if (!typed.empty()) {
      moveTo(count - 1);  // line N, counted from 1
    } else {
      moveTo(toEnd ? kNoLimit : 0);
    }
  } else if (c == '%') {
    auto check = [this](const ReadProgress& p) { return progress(p); };
    if (document_.reach(kNoLimit, check) == TextDocument::Reach::kStopped) {
      notice_ = " Stopped at line " + std::to_string(document_.rowsKnown()) + " ";
      return Action::kNone;
    }
    std::int64_t percent = typed.empty() ? 0 : std::min<std::int64_t>(count, 100);
    moveTo(document_.rowsKnown() * percent / 100);
  } else if (c == '/' || key == keys::kF7) {
    askAndSearch(false);
  } else if (c == '?') {
    askAndSearch(true);
  } else if ((key == keys::kF3 || c == 'n' || c == 'N') && !wanted_.empty()) {
    search(c == 'N' ? !backward_ : backward_, true);
  } else if ((c == 'h' || c == 'H' || key == keys::kF1) && !keysView_) {
    MemoryByteSource keysText(ViewerKeysText());
    Viewer keysView(crt_, " Keys of the viewer ", titleLine_, keysText, colours_, true);
    keysView.run();
  }
  return Action::kNone;
}

void Viewer::run() {
  crt_.hiddenCursor();
  auto check = [this](const ReadProgress& p) { return progress(p); };
  document_.start(check);
  if (leave_) return;
  if (document_.binary())
    notice_ = " This looks like a binary file: its bytes are shown as they are ";
  widgets::InputReader input(crt_, true);
  for (;;) {
    // The screen is filled as far as the input allows, without waiting.
    auto dontWait = [](const ReadProgress& p) { return !p.waiting; };
    document_.reach(top_ + kTextRows + 1, dontWait);
    noteReadError();
    draw();
    crt_.flush();
    bool screenShort = document_.rowsKnown() < top_ + kTextRows;
    if (screenShort && !document_.complete() && !crt_.keyPressed()) {
      source_.waitForData(100);  // a pipe's lines are shown as they come
      continue;
    }
    widgets::Input in = input.next();
    if (in.kind == widgets::Input::Kind::kMove) continue;
    if (in.kind == widgets::Input::Kind::kWheel) {
      notice_.clear();
      moveTo(top_ + in.wheel * kWheelRows);
      continue;
    }
    BiosKey key = in.key;
    if (in.kind == widgets::Input::Kind::kClick) {
      if (!in.right && !in.middle) continue;
      key = keys::kEsc;
    }
    notice_.clear();
    if (act(key) == Action::kLeave || leave_) return;
  }
}

}  // namespace

ViewerColours MonochromeViewerColours() {
  ViewerColours c;
  c.frame = 0x07;
  c.title = 0x70;
  c.place = 0x0F;
  c.found = 0x70;
  return c;
}

void ViewText(Crt& crt, std::string_view header, std::string_view titleLine, ByteSource& source,
              const ViewerColours& colours) {
  Viewer viewer(crt, header, titleLine, source, colours, false);
  viewer.run();
}
