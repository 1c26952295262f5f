// The viewer's rows and search for any bytes, window width and search text:
// every row fits the width and a wrapped row fills it; a row reached through
// the index is the row read in order; the search finds a match exactly when
// some row holds one, and the match it gives is one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_shell.hpp"
#include "helpviewer/char_width.hpp"
#include "helpviewer/text_document.hpp"
#include "platform/cp437.hpp"

namespace {

using fuzz::Check;

// The cells a row's text takes on the terminal; a byte that is no UTF-8 is
// a failed check, as the rows are UTF-8 whatever the file was.
std::size_t CellsOf(const TextRow& row) {
  std::size_t cells = 0;
  for (std::size_t at = 0; at < row.text.size();) {
    std::optional<char32_t> cp = cp437::NextUtf8(row.text, at);
    Check(cp.has_value());
    if (!cp) return cells;
    cells += static_cast<std::size_t>(CharWidth(*cp));
  }
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  int width = 1 + data[0] % 80;
  std::size_t needleLength = std::min<std::size_t>(data[1] % 6, size - 2);
  std::string needle(reinterpret_cast<const char*>(data + 2), needleLength);
  std::string text(reinterpret_cast<const char*>(data + 2 + needleLength), size - 2 - needleLength);
  // Repeated, so that the index holds more than one row start.
  std::string whole;
  while (whole.size() < 4096 && !text.empty()) whole += text;

  MemoryByteSource bytes(whole);
  TextDocument document(bytes, width);
  ProgressCheck go = [](const ReadProgress&) { return true; };
  document.start(go);
  Check(document.reach(INT64_MAX, go) == TextDocument::Reach::kDone && document.complete());
  std::int64_t count = document.rowsKnown();
  std::vector<TextRow> rows = document.rows(0, static_cast<int>(count) + 1);
  Check(static_cast<std::int64_t>(rows.size()) == count);
  for (const TextRow& row : rows) {
    std::size_t cells = CellsOf(row);
    Check(cells <= static_cast<std::size_t>(width));
    // A wrapped row fills the width, but for the cell a wide character
    // could not take at its end.
    Check(!row.wrapped || cells + 1 >= static_cast<std::size_t>(width));
  }
  for (std::int64_t at : {count / 2, count - 1, std::int64_t{257}}) {
    if (at < 0 || at >= count) continue;
    std::vector<TextRow> one = document.rows(at, 1);
    Check(one.size() == 1 && one[0].text == rows[static_cast<std::size_t>(at)].text);
  }

  std::string folded = TextDocument::Fold(needle);
  bool any = false;
  for (std::size_t i = 0; i < rows.size() && !any && !folded.empty(); ++i) {
    any = !TextDocument::MatchesIn(rows[i], i + 1 < rows.size() ? &rows[i + 1] : nullptr, folded)
               .empty();
  }
  for (bool backward : {false, true}) {
    bool found = false;
    TextPosition match;
    Check(document.find(needle, TextPosition{0, 0}, backward, found, match, go) ==
          TextDocument::Reach::kDone);
    Check(found == any);
    if (!found) continue;
    Check(match.row >= 0 && match.row < count);
    auto index = static_cast<std::size_t>(match.row);
    std::vector<int> columns = TextDocument::MatchesIn(
        rows[index], index + 1 < rows.size() ? &rows[index + 1] : nullptr, folded);
    Check(std::find(columns.begin(), columns.end(), match.column) != columns.end());
  }
  return 0;
}
