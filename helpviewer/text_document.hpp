// A text as the viewer's rows: read by chunks as it is shown, never whole.
// Rows are the window's lines in UTF-8, with tabs expanded and long lines
// wrapped; a sparse index of where rows start makes any row
// quick to reach again, and grows as the reading goes further.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.hpp"
#include "platform/text_screen.hpp"

// A file that is valid UTF-8 as a whole is read as UTF-8; any other byte by
// byte as code page 437. The choice is made on the first chunk and changes
// to code page 437 when a later chunk shows that the file is not UTF-8.
enum class TextEncoding { kUtf8, kCp437 };

// Bold or underline (TextCell's styles) over bytes [begin, end) of a row,
// from a backspace that strikes one character over another.
struct TextStyleRun {
  std::uint32_t begin = 0, end = 0;
  std::uint8_t style = 0;
  friend bool operator==(const TextStyleRun&, const TextStyleRun&) = default;
};

struct TextRow {
  // UTF-8 (a code-page-437 file's bytes turned into it), at most the width
  // in cells: tabs expanded, control characters as blanks.
  std::string text;
  std::vector<TextStyleRun> styles;
  bool wrapped = false;      // the line goes on in the next row
  std::uint64_t offset = 0;  // where the row starts in the input
  std::int64_t line = -1;    // the row's line, from 0, when lines are counted
};

// A place in the text: a row and a byte of its text.
struct TextPosition {
  std::int64_t row = 0;
  int column = 0;
  friend bool operator<(const TextPosition& a, const TextPosition& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  }
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// How far a long read has got, for a progress line and for stopping it.
struct ReadProgress {
  std::uint64_t bytes = 0;  // read so far
  std::uint64_t size = 0;   // the whole size when known, else 0
  std::int64_t rows = 0;    // rows indexed so far
  bool waiting = false;     // a pipe has sent nothing more yet
};
// Returns false to stop the read (a key was pressed).
using ProgressCheck = std::function<bool(const ReadProgress&)>;

// A short text (a file name) as a row shows it: UTF-8 when it is valid UTF-8,
// else code page 437 byte by byte, control characters as blanks.
std::string ShownText(std::string_view bytes);

// The character that `cp` matches when letter case is ignored: the small
// letter of a capital, accented, Greek and Cyrillic ones included (É is é).
char32_t FoldCase(char32_t cp);
// `text` (UTF-8) with its letters folded, byte for byte as long.
void FoldInto(std::string_view text, std::string& folded);

class TextDocument {
 public:
  enum class Reach {
    kDone,      // the rows asked for are there, or the text ends before them
    kStopped,   // the progress check stopped the read
    kSwitched,  // the text proved not to be UTF-8: every row is counted anew
  };

  // The index keeps at most `maxCheckpoints` row starts (4 MB of them); past
  // that, every other one goes and the spacing doubles, so the index stays
  // small for a text of any length.
  static constexpr std::size_t kMaxCheckpoints = 1 << 19;
  // With `countLines`, each row tells its line (TextRow::line), for line
  // numbers; the index then keeps a line number beside each row start.
  TextDocument(ByteSource& source, int width, bool countLines = false,
               std::size_t maxCheckpoints = kMaxCheckpoints);
  // Reads the first chunk, which decides the encoding, the byte-order mark
  // and the binary notice. Waits for a pipe's first bytes while `progress`
  // lets it.
  void start(const ProgressCheck& progress);

  int width() const { return width_; }
  TextEncoding encoding() const { return encoding_; }
  // The first chunk looks like a program or data, not a text.
  bool binary() const { return binary_; }
  // Why the input could not be read to its end; empty when it could.
  const std::string& readError() const { return readError_; }
  // Rows counted so far; the text's whole count once `complete`.
  std::int64_t rowsKnown() const { return indexedRows_; }
  bool complete() const { return complete_; }

  // Counts rows until `rows` are known or the text ends.
  Reach reach(std::int64_t rows, const ProgressCheck& progress);
  // Up to `count` rows from `first` (which is at most rowsKnown()), as far as
  // they are there; a pipe's last line that is still coming is included.
  std::vector<TextRow> rows(std::int64_t first, int count);

  // Finds `needle` (ignoring letter case, across wrapped rows) forward from
  // `from` (a match at `from` counts), through the end, then from the top up
  // to `from`; backward: the last match before `from`, then from the end
  // back to `from`. `found` tells whether there was one.
  Reach find(std::string_view needle, TextPosition from, bool backward, bool& found,
             TextPosition& match, const ProgressCheck& progress);

  // Every column where `needle` starts in `row`, which `next` (the row after
  // it, or empty) continues when `row` is wrapped.
  static std::vector<int> MatchesIn(const TextRow& row, const TextRow* next,
                                    std::string_view foldedNeedle);
  static std::string Fold(std::string_view text);

 private:
  using Visit = std::function<bool(std::int64_t row, const TextRow& text)>;
  // Visits the rows from `first` on, counting those not counted before,
  // until `visit` says stop or the text ends. `partial` also visits a pipe's
  // unfinished last line and returns instead of waiting for more.
  Reach scan(std::int64_t first, bool partial, const Visit& visit, const ProgressCheck& progress);
  void addCheckpoint(std::uint64_t offset, std::int64_t line);
  void switchToCodePage437();
  Reach findForward(const std::string& needle, TextPosition from, bool& found, TextPosition& match,
                    const ProgressCheck& progress);
  Reach findBackward(const std::string& needle, TextPosition from, bool& found, TextPosition& match,
                     const ProgressCheck& progress);
  // The last match in rows [first, last] that lies before `limit`.
  Reach lastMatchIn(const std::string& needle, std::int64_t first, std::int64_t last,
                    TextPosition limit, bool& found, TextPosition& match,
                    const ProgressCheck& progress);

  ByteSource& source_;
  int width_;
  TextEncoding encoding_ = TextEncoding::kUtf8;
  bool binary_ = false;
  std::string readError_;
  std::uint64_t start_ = 0;  // after a UTF-8 byte-order mark
  // The offset where row k * spacing_ starts, for every k counted so far.
  // In blocks, not one array: growing never holds an old copy beside a new
  // one twice its size, so the index costs what it holds.
  std::deque<std::uint64_t> checkpoints_;
  bool countLines_;
  std::deque<std::int64_t> checkpointLines_;  // the line of each row start
  std::size_t maxCheckpoints_;
  std::int64_t spacing_ = 256;
  std::int64_t indexedRows_ = 0;
  bool complete_ = false;
};
