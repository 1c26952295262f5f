#include "helpviewer/text_document.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "helpviewer/char_width.hpp"
#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr std::size_t kFirstBuffer = 1 << 14;
// A long read reports its progress (and may be stopped) this often.
constexpr std::uint64_t kProgressBytes = 4 << 20;

// The length of the UTF-8 sequence that `p` starts when it is valid (no
// overlong forms, no surrogates, nothing past U+10FFFF), 0 when it is not,
// and -1 when `avail` bytes are too few to tell.
int Utf8Length(const std::uint8_t* p, std::size_t avail, char32_t& cp) {
  std::uint8_t b = p[0];
  // The lead byte alone gives the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could
  // only start overlong forms, and 0xF5 upwards would pass U+10FFFF, so all of these give 0.
  int length = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
  if (length <= 1) {
    cp = b;
    return length;
  }
  // Only the second byte has narrower bounds, and only after these four lead bytes: 0xE0 and 0xF0
  // exclude overlong forms, 0xED excludes surrogates and 0xF4 excludes what lies past U+10FFFF.
  std::uint8_t low = 0x80, high = 0xBF;
  if (b == 0xE0) low = 0xA0;
  if (b == 0xED) high = 0x9F;
  if (b == 0xF0) low = 0x90;
  if (b == 0xF4) high = 0x8F;
  // The shift leaves the payload bits of the lead byte. For C3 A9 the mask is 0x1F, which leaves
  // 3; then 3 << 6 | 0x29 gives 0xE9, the letter é.
  cp = b & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    // Checked byte by byte rather than up front, so that a wrong second byte is reported as
    // invalid even when the third has not arrived.
    if (static_cast<std::size_t>(i) >= avail) return -1;
    std::uint8_t c = p[i];
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
    cp = cp << 6 | (c & 0x3F);
  }
  return length;
}

// True when `bytes` is UTF-8, but for a sequence that the end cuts off.
bool LooksUtf8(const std::uint8_t* bytes, std::size_t size, bool whole) {
  std::size_t at = 0;
  while (at < size) {
    char32_t cp = 0;
    int n = Utf8Length(bytes + at, size - at, cp);
    // A cut sequence is acceptable only while more bytes may follow; at the real end of the text
    // it makes the whole text not UTF-8.
    if (n < 0) return !whole;
    if (n == 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// How many bytes from `bytes` on, at most `size`, are printable ASCII (0x20
// to 0x7E); eight at a time.
std::size_t PlainRun(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    // A byte below 0x20, one of 0x7F, one from 0x80 on. A borrow can mark
    // bytes after the first such one, never before it, so the mark of the
    // first byte in memory is exact.
    std::uint64_t below = (w - 0x20 * kOnes) & ~w;
    std::uint64_t x = w ^ (0x7F * kOnes);
    std::uint64_t del = (x - kOnes) & ~x;
    std::uint64_t bad = (below | del | w) & kHigh;
    if (bad != 0) {
      int first = std::endian::native == std::endian::little ? std::countr_zero(bad)
                                                             : std::countl_zero(bad);
      return i + static_cast<std::size_t>(first) / 8;
    }
  }
  while (i < size && bytes[i] >= 0x20 && bytes[i] < 0x7F) ++i;
  return i;
}

// Reads rows one after another from an offset where a row starts.
class RowScanner {
 public:
  enum class Status { kRow, kEnd, kWait, kError, kInvalid };

  RowScanner(ByteSource& source, std::uint64_t offset, TextEncoding encoding, int width)
      : source_(source),
        pos_(offset),
        bufStart_(offset),
        utf8_(encoding == TextEncoding::kUtf8),
        width_(width) {
    // A short read (a screenful) needs little; a long one grows the buffer
    // to a whole chunk as it goes on.
    buf_.resize(kFirstBuffer);
  }
  std::uint64_t position() const { return pos_; }

  // The next row. kWait and kError leave the position at the row's start,
  // `row` holding what there was of it.
  template <bool kCollect>
  Status next(TextRow& row) {
    if constexpr (kCollect) {
      row.text.clear();
      row.styles.clear();
    }
    row.wrapped = false;
    std::uint64_t rowStart = pos_;
    int col = 0;
    // The last character put in the row, which a backspace strikes over
    // (a manual page's bold and underline), and the one struck over.
    char32_t last = 0;
    int lastWidth = 0;
    std::size_t lastStart = 0;
    char32_t struck = 0;
    auto stopped = [&](ByteSource::Status s) {
      bool ended = s == ByteSource::Status::kEnd;
      if (ended && pos_ != rowStart) return Status::kRow;  // a last line without its end
      if (!ended) pos_ = rowStart;
      return ended ? Status::kEnd : s == ByteSource::Status::kWait ? Status::kWait : Status::kError;
    };
    for (;;) {
      ByteSource::Status have = ensure(1);
      if (have != ByteSource::Status::kData) return stopped(have);
      const auto* data = reinterpret_cast<const std::uint8_t*>(buf_.data());
      std::size_t at = static_cast<std::size_t>(pos_ - bufStart_);
      // The common case whole: a line of plain ASCII that fits the width.
      if (col == 0) {
        std::size_t span = std::min(bufLen_ - at, static_cast<std::size_t>(width_) + 1);
        std::size_t length = PlainRun(data + at, span);
        if (length < span && data[at + length] == '\n') {
          if constexpr (kCollect) row.text.assign(buf_.data() + at, length);
          pos_ += length + 1;
          return Status::kRow;
        }
      }
      // Plain ASCII, the common case, in one go.
      std::size_t end = std::min(bufLen_, at + static_cast<std::size_t>(width_ - col));
      std::size_t run = at;
      if (struck == 0) run += PlainRun(data + at, end - at);
      if (run > at) {
        if constexpr (kCollect) row.text.append(buf_.data() + at, run - at);
        col += static_cast<int>(run - at);
        pos_ += run - at;
        last = data[run - 1];
        lastWidth = 1;
        if constexpr (kCollect) lastStart = row.text.size() - 1;
        at = run;
        if (at == bufLen_) continue;
      }
      std::uint8_t b = data[at];
      if (b == '\n') {
        ++pos_;
        return Status::kRow;
      }
      if (b == '\r') {
        have = ensure(2);
        if (have == ByteSource::Status::kData &&
            buf_[static_cast<std::size_t>(pos_ - bufStart_) + 1] == '\n') {
          pos_ += 2;
          return Status::kRow;
        }
        if (have == ByteSource::Status::kWait || have == ByteSource::Status::kError) {
          return stopped(have);
        }
      }
      if (b == '\b' && lastWidth > 0 && struck == 0) {
        // The next character goes over the last one.
        ++pos_;
        struck = last;
        col -= lastWidth;
        lastWidth = 0;
        if constexpr (kCollect) row.text.resize(lastStart);
        continue;
      }
      char32_t cp = b < 0x20 || b == 0x7F ? U' ' : b;  // control bytes show as blanks
      std::size_t length = 1;
      int width = 1;
      if (b >= 0x80 && utf8_) {
        int n = -1;
        for (std::size_t need = 2; n < 0; ++need) {
          have = ensure(need);
          std::size_t avail = bufLen_ - static_cast<std::size_t>(pos_ - bufStart_);
          n = Utf8Length(reinterpret_cast<const std::uint8_t*>(buf_.data()) + (pos_ - bufStart_),
                         avail, cp);
          if (n < 0 && have == ByteSource::Status::kEnd) n = 0;
          if (n < 0 && have != ByteSource::Status::kData) return stopped(have);
        }
        if (n == 0) return Status::kInvalid;
        length = static_cast<std::size_t>(n);
        if (cp < 0xA0) cp = U' ';  // the C1 controls
        width = CharWidth(cp);
      } else if (b >= 0x80) {
        cp = cp437::CodePoint(b);
      }
      const char* bytes = buf_.data() + (pos_ - bufStart_);
      if (width == 0) {
        pos_ += length;
        if (lastWidth == 0) continue;  // a mark with nothing to go over
        if constexpr (kCollect) row.text.append(bytes, length);
        continue;
      }
      if (col + width > width_) {
        row.wrapped = true;
        return Status::kRow;
      }
      pos_ += length;
      if (b == '\t') {
        do {
          if constexpr (kCollect) row.text.push_back(' ');
          ++col;
        } while (col % 8 != 0 && col < width_);
        lastWidth = 0;
        struck = 0;
        continue;
      }
      std::size_t start = 0;
      if constexpr (kCollect) {
        start = row.text.size();
        if (b >= 0x80 && utf8_ && cp != U' ') {
          row.text.append(bytes, length);
        } else {
          AppendUtf8(cp, row.text);
        }
        if (struck != 0) {
          std::uint8_t style = struck == cp    ? TextCell::kBold
                               : struck == '_' ? TextCell::kUnderline
                                               : 0;
          if (style != 0) {
            if (!row.styles.empty() && row.styles.back().end == start &&
                row.styles.back().style == style) {
              row.styles.back().end = static_cast<std::uint32_t>(row.text.size());
            } else {
              row.styles.push_back(TextStyleRun{static_cast<std::uint32_t>(start),
                                                static_cast<std::uint32_t>(row.text.size()),
                                                style});
            }
          }
        }
      }
      struck = 0;
      last = cp;
      lastWidth = width;
      lastStart = start;
      col += width;
    }
  }

 private:
  // At least `n` bytes buffered from the position, or why not.
  ByteSource::Status ensure(std::size_t n) {
    if (pos_ >= bufStart_ && pos_ - bufStart_ + n <= bufLen_) return ByteSource::Status::kData;
    if (pos_ >= bufStart_ && pos_ - bufStart_ <= bufLen_) {
      std::size_t keep = bufLen_ - static_cast<std::size_t>(pos_ - bufStart_);
      std::memmove(buf_.data(), buf_.data() + (pos_ - bufStart_), keep);
      bufLen_ = keep;
    } else {
      bufLen_ = 0;
    }
    bufStart_ = pos_;
    if (filled_ && buf_.size() < kChunk) buf_.resize(std::min(kChunk, buf_.size() * 2));
    filled_ = true;
    while (bufLen_ < n) {
      std::size_t count = 0;
      ByteSource::Status s =
          source_.readAt(bufStart_ + bufLen_, buf_.data() + bufLen_, buf_.size() - bufLen_, count);
      if (s != ByteSource::Status::kData) return s;
      bufLen_ += count;
    }
    return ByteSource::Status::kData;
  }

  ByteSource& source_;
  std::uint64_t pos_;
  std::vector<char> buf_;
  std::uint64_t bufStart_;
  std::size_t bufLen_ = 0;
  bool filled_ = false;  // the buffer has been filled once: a refill grows it
  bool utf8_;
  int width_;
};

}  // namespace

// Letter case folded; every folded letter keeps its length in UTF-8, so a
// match's bytes are the row's bytes.
void FoldInto(std::string_view text, std::string& folded) {
  folded.resize(text.size());
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t n = text.size();
  // ASCII capitals eight bytes at a time; bytes from 0x80 on stay as they
  // are and are seen to below.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, in + i, 8);
    std::uint64_t low7 = w & ~kHigh;
    std::uint64_t aboveZ = low7 + (0x7F - 'Z') * kOnes;
    std::uint64_t fromA = low7 + (0x80 - 'A') * kOnes;
    std::uint64_t upper = (fromA ^ aboveZ) & ~w & kHigh;
    high |= w;
    w ^= upper >> 2;
    std::memcpy(folded.data() + i, &w, 8);
  }
  for (; i < n; ++i) {
    std::uint8_t b = in[i];
    high |= b;
    folded[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b | 0x20 : b);
  }
  if ((high & kHigh) == 0) return;
  // Only two-byte characters have capitals folded here.
  for (i = 0; i + 1 < n; ++i) {
    std::uint8_t b = in[i];
    if (b >= 0xC2 && b <= 0xDF && (in[i + 1] & 0xC0) == 0x80) {
      char32_t cp = FoldCase(static_cast<char32_t>((b & 0x1F) << 6 | (in[i + 1] & 0x3F)));
      folded[i] = static_cast<char>(0xC0 | (cp >> 6));
      folded[i + 1] = static_cast<char>(0x80 | (cp & 0x3F));
      ++i;
    }
  }
}

char32_t FoldCase(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 0x20 : cp;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;  // Latin-1
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x100 && cp <= 0x17F) {
    // Latin Extended-A pairs a capital with the small letter after it; the
    // run from U+0139 to U+0148 and the one from U+0179 have capitals at odd
    // code points.
    bool oddCapitals = (cp >= 0x139 && cp <= 0x148) || cp >= 0x179;
    if (cp == 0x130 || cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
    return oddCapitals ? ((cp & 1) ? cp + 1 : cp) : ((cp & 1) ? cp : cp + 1);
  }
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;  // Greek
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;                 // Cyrillic
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  return cp;
}

std::string ShownText(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  bool utf8 = LooksUtf8(data, bytes.size(), true);
  std::string shown;
  for (std::uint8_t b : bytes) {
    if (b < 0x20 || b == 0x7F) {
      shown += ' ';
    } else if (b < 0x80 || utf8) {
      shown += static_cast<char>(b);
    } else {
      AppendUtf8(cp437::CodePoint(b), shown);
    }
  }
  return shown;
}

std::string TextDocument::Fold(std::string_view text) {
  std::string folded;
  FoldInto(text, folded);
  return folded;
}

TextDocument::TextDocument(ByteSource& source, int width, bool countLines,
                           std::size_t maxCheckpoints)
    : source_(source),
      width_(std::max(width, 1)),
      countLines_(countLines),
      maxCheckpoints_(std::max<std::size_t>(maxCheckpoints, 2)) {
  checkpoints_.push_back(0);
  if (countLines_) checkpointLines_.push_back(0);
}

void TextDocument::start(const ProgressCheck& progress) {
  // The first chunk decides the encoding, the byte-order mark and the notice;
  // once some bytes came, what a pipe has not sent yet is not waited for. It
  // is judged piece by piece, with a character that a piece cuts off carried
  // into the next, so that little memory is held for it.
  constexpr std::size_t kPiece = 1 << 14;
  std::vector<std::uint8_t> piece(kPiece + 4);
  std::size_t size = 0, carry = 0, controls = 0;
  bool utf8 = true, nul = false, whole = false;
  while (size < kChunk) {
    std::size_t count = 0;
    std::size_t room = std::min(kPiece, kChunk - size);
    ByteSource::Status s =
        source_.readAt(size, reinterpret_cast<char*>(piece.data() + carry), room, count);
    if (s == ByteSource::Status::kWait) {
      if (size > 0 || !progress(ReadProgress{0, 0, 0, true})) break;
      source_.waitForData(100);
      continue;
    }
    if (s != ByteSource::Status::kData) {
      whole = true;
      break;
    }
    const std::uint8_t* bytes = piece.data() + carry;
    for (std::size_t k = 0; k < count; ++k) {
      std::uint8_t b = bytes[k];
      nul = nul || b == 0;
      if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\b' &&
           b != 0x1B) ||
          b == 0x7F) {
        ++controls;
      }
    }
    std::size_t from = 0;
    if (size == 0 && count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
      start_ = 3;
      from = 3;
    }
    size += count;
    // The complete characters of what is held; the rest waits for the next.
    std::size_t held = carry + count, at = from;
    while (utf8 && at < held) {
      char32_t cp = 0;
      int n = Utf8Length(piece.data() + at, held - at, cp);
      if (n < 0) break;
      if (n == 0) utf8 = false;
      at += static_cast<std::size_t>(n);
    }
    carry = utf8 ? held - at : 0;
    std::memmove(piece.data(), piece.data() + held - carry, carry);
  }
  // A character cut off by the end of the input is no UTF-8.
  if (whole && carry > 0) utf8 = false;
  encoding_ = utf8 ? TextEncoding::kUtf8 : TextEncoding::kCp437;
  binary_ = nul || controls * 20 > size;  // more than one byte in twenty
  checkpoints_.assign(1, start_);
  if (countLines_) checkpointLines_.assign(1, 0);
}

void TextDocument::addCheckpoint(std::uint64_t offset, std::int64_t line) {
  checkpoints_.push_back(offset);
  if (countLines_) checkpointLines_.push_back(line);
  if (checkpoints_.size() < maxCheckpoints_) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < checkpoints_.size(); i += 2, ++kept) {
    checkpoints_[kept] = checkpoints_[i];
    if (countLines_) checkpointLines_[kept] = checkpointLines_[i];
  }
  checkpoints_.resize(kept);
  if (countLines_) checkpointLines_.resize(kept);
  spacing_ *= 2;
}

void TextDocument::switchToCodePage437() {
  encoding_ = TextEncoding::kCp437;
  checkpoints_.assign(1, start_);
  if (countLines_) checkpointLines_.assign(1, 0);
  spacing_ = 256;
  indexedRows_ = 0;
  complete_ = false;
}

TextDocument::Reach TextDocument::scan(std::int64_t first, bool partial, const Visit& visit,
                                       const ProgressCheck& progress) {
  std::int64_t from = std::min(first, indexedRows_);
  std::size_t checkpoint = static_cast<std::size_t>(from / spacing_);
  std::int64_t rowNumber = static_cast<std::int64_t>(checkpoint) * spacing_;
  RowScanner scanner(source_, checkpoints_[checkpoint], encoding_, width_);
  TextRow row;
  std::int64_t line = countLines_ ? checkpointLines_[checkpoint] : -1;
  std::uint64_t reported = scanner.position();
  for (;;) {
    // Rows that only need counting are read without their text.
    bool counting = rowNumber < first;
    row.offset = scanner.position();
    row.line = line;
    RowScanner::Status s = counting ? scanner.next<false>(row) : scanner.next<true>(row);
    if (s == RowScanner::Status::kInvalid) {
      switchToCodePage437();
      return Reach::kSwitched;
    }
    if (s == RowScanner::Status::kWait) {
      if (partial) {
        if (!row.text.empty() && !counting) visit(rowNumber, row);
        return Reach::kDone;
      }
      ReadProgress p{scanner.position(), source_.knownSize(), indexedRows_, true};
      if (!progress(p)) return Reach::kStopped;
      source_.waitForData(100);
      continue;
    }
    if (s == RowScanner::Status::kEnd || s == RowScanner::Status::kError) {
      if (s == RowScanner::Status::kError) readError_ = source_.error();
      if (rowNumber >= indexedRows_) {
        indexedRows_ = rowNumber;
        complete_ = true;
      }
      return Reach::kDone;
    }
    if (countLines_ && !row.wrapped) ++line;
    if (rowNumber == indexedRows_) {
      ++indexedRows_;
      if (indexedRows_ % spacing_ == 0) addCheckpoint(scanner.position(), line);
    }
    if (!counting && !visit(rowNumber, row)) return Reach::kDone;
    ++rowNumber;
    if (scanner.position() - reported >= kProgressBytes) {
      reported = scanner.position();
      if (!progress(ReadProgress{reported, source_.knownSize(), indexedRows_, false})) {
        return Reach::kStopped;
      }
    }
  }
}

TextDocument::Reach TextDocument::reach(std::int64_t rows, const ProgressCheck& progress) {
  // A switch empties the index, so the loop starts the count again. The scan also reads row `rows`
  // itself, whose visit ends it: reach(10) on a longer, uncounted text leaves 11 rows known.
  for (;;) {
    if (complete_ || indexedRows_ >= rows) return Reach::kDone;
    // Every row before `rows` is counted without its text.
    Reach r = scan(
        rows, false, [](std::int64_t, const TextRow&) { return false; }, progress);
    if (r == Reach::kStopped) return r;
  }
}

std::vector<TextRow> TextDocument::rows(std::int64_t first, int count) {
  std::vector<TextRow> out;
  if (count <= 0 || first < 0) return out;
  auto none = [](const ReadProgress&) { return false; };
  Reach r = scan(
      first, true,
      [&](std::int64_t, const TextRow& row) {
        out.push_back(row);
        return static_cast<int>(out.size()) < count;
      },
      none);
  // Rows gathered before the switch were decoded as UTF-8 and no longer fit the new numbering.
  if (r == Reach::kSwitched) out.clear();
  return out;
}

namespace {

// Every column where `needle` starts in the folded row, which the folded
// `next` continues when the row is wrapped.
std::vector<int> FoldedMatches(const std::string& row, bool wrapped, const std::string* next,
                               std::string_view needle) {
  std::vector<int> columns;
  // Stepping on by one column finds overlapping matches as well: "aa" occurs in "aaa" at 0 and 1.
  for (std::size_t at = row.find(needle); at != std::string::npos; at = row.find(needle, at + 1)) {
    columns.push_back(static_cast<int>(at));
  }
  std::size_t n = needle.size();
  if (!wrapped || next == nullptr || n < 2 || next->empty()) return columns;
  // Matches that begin in the row's last n - 1 columns and end in the next.
  thread_local std::string joint;
  // For "hello", row "abchel" and next row "lo wor", from is 2 and the joint text "chello w"; the
  // match at 1 in it is column 3 of the row. These columns follow those found above, so the list
  // stays ascending.
  std::size_t from = row.size() >= n - 1 ? row.size() - (n - 1) : 0;
  joint.assign(row, from);
  joint.append(*next, 0, n - 1);
  for (std::size_t at = joint.find(needle); at != std::string::npos && from + at < row.size();
       at = joint.find(needle, at + 1)) {
    if (from + at + n > row.size()) columns.push_back(static_cast<int>(from + at));
  }
  return columns;
}

// The rows of a search, each folded once: the one before and the one read.
struct FoldedPair {
  // Swapping reuses both buffers; afterwards `current` holds stale text until the next row is
  // folded into it. A previousRow of -1 means that no row has been read yet.
  std::string previous, current;
  bool previousWrapped = false;
  std::int64_t previousRow = -1;
  void advance(std::int64_t row, bool wrapped) {
    std::swap(previous, current);
    previousWrapped = wrapped;
    previousRow = row;
  }
};

}  // namespace

std::vector<int> TextDocument::MatchesIn(const TextRow& row, const TextRow* next,
                                         std::string_view foldedNeedle) {
  if (foldedNeedle.empty()) return {};
  std::string folded, nextFolded;
  FoldInto(row.text, folded);
  if (next != nullptr) FoldInto(next->text, nextFolded);
  return FoldedMatches(folded, row.wrapped, next != nullptr ? &nextFolded : nullptr, foldedNeedle);
}

TextDocument::Reach TextDocument::find(std::string_view needle, TextPosition from, bool backward,
                                       bool& found, TextPosition& match,
                                       const ProgressCheck& progress) {
  found = false;
  std::string folded = Fold(needle);
  if (folded.empty()) return Reach::kDone;
  // The second attempt keeps `from` as it is, though its row number now refers to the new count.
  for (;;) {
    Reach r = backward ? findBackward(folded, from, found, match, progress)
                       : findForward(folded, from, found, match, progress);
    if (r != Reach::kSwitched) return r;
  }
}

TextDocument::Reach TextDocument::findForward(const std::string& needle, TextPosition from,
                                              bool& found, TextPosition& match,
                                              const ProgressCheck& progress) {
  // Each row is matched once the next one (its continuation) is read; the
  // second pass, from the top, ends where the first began.
  for (int pass = 0; pass < 2 && !found; ++pass) {
    FoldedPair rows;
    auto check = [&](const std::string* next) {
      if (rows.previousRow < 0) return false;
      for (int column : FoldedMatches(rows.previous, rows.previousWrapped, next, needle)) {
        TextPosition at{rows.previousRow, column};
        if (pass == 0 ? !(at < from) : at < from) {
          found = true;
          match = at;
          return true;
        }
      }
      return false;
    };
    Reach r = scan(
        pass == 0 ? from.row : 0, false,
        [&](std::int64_t rowNumber, const TextRow& row) {
          FoldInto(row.text, rows.current);
          if (check(&rows.current)) return false;
          if (pass == 1 && rowNumber > from.row) return false;
          rows.advance(rowNumber, row.wrapped);
          return true;
        },
        progress);
    if (r != Reach::kDone) return r;
    if (!found) check(nullptr);
  }
  return Reach::kDone;
}

TextDocument::Reach TextDocument::lastMatchIn(const std::string& needle, std::int64_t first,
                                              std::int64_t last, TextPosition limit, bool& found,
                                              TextPosition& match, const ProgressCheck& progress) {
  FoldedPair rows;
  auto check = [&](const std::string* next) {
    if (rows.previousRow < 0) return;
    for (int column : FoldedMatches(rows.previous, rows.previousWrapped, next, needle)) {
      TextPosition at{rows.previousRow, column};
      if (at < limit) {
        found = true;
        match = at;
      }
    }
  };
  bool ended = true;
  Reach r = scan(
      first, false,
      [&](std::int64_t rowNumber, const TextRow& row) {
        FoldInto(row.text, rows.current);
        check(&rows.current);
        if (rowNumber > last) {
          ended = false;
          return false;
        }
        rows.advance(rowNumber, row.wrapped);
        return true;
      },
      progress);
  if (r != Reach::kDone) return r;
  if (ended) check(nullptr);
  return Reach::kDone;
}

TextDocument::Reach TextDocument::findBackward(const std::string& needle, TextPosition from,
                                               bool& found, TextPosition& match,
                                               const ProgressCheck& progress) {
  // Block by block of the index, from the one that holds `from` to the top;
  // then the whole text is counted, and the blocks from the end back to it.
  std::int64_t block = from.row / spacing_;
  // Starting each block at an index entry keeps rereading small. With a spacing of 256 and
  // from.row 600, the blocks are rows 512 to 600, 256 to 511 and 0 to 255.
  for (std::int64_t b = block; b >= 0; --b) {
    std::int64_t first = b * spacing_;
    Reach r = lastMatchIn(needle, first, std::min(from.row, first + spacing_ - 1), from, found,
                          match, progress);
    if (r != Reach::kDone || found) return r;
  }
  Reach r = reach(INT64_MAX, progress);
  if (r != Reach::kDone) return r;
  TextPosition end{INT64_MAX, 0};
  // The count may have thinned the index: blocks are counted anew.
  for (std::int64_t b = (indexedRows_ - 1) / spacing_; b >= from.row / spacing_ && b >= 0; --b) {
    std::int64_t first = b * spacing_;
    std::int64_t last = first + spacing_ - 1;
    r = lastMatchIn(needle, std::max(first, from.row), last, end, found, match, progress);
    if (r != Reach::kDone) return r;
    // The latest match of the block lies before `from`, so nothing is left between `from` and the
    // end.
    if (found) return (match < from) ? (found = false, Reach::kDone) : Reach::kDone;
  }
  return Reach::kDone;
}
