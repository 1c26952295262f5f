// The boxes' geometry for any text length and any kept left column: the box
// stands within columns 1 to 80, its left column not right of its right one,
// and the kept column becomes its left column. Then message and confirmation
// boxes one after another, with headers, messages and prompts of any length
// and bytes: while a box waits, only the cells of the box and its shadow have
// changed and the cursor is on the screen; when it closes, the screen is as it
// was before, and the box took exactly the keys meant for it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_shell.hpp"
#include "screen/boxes.hpp"

namespace {

using fuzz::Check;

using Screen = decltype(VideoMemory::cells);

void CheckColumns(const BoxColumns& cols, int keptAfter) {
  Check(cols.left >= 1 && cols.right <= 80 && cols.left <= cols.right);
  Check(keptAfter == cols.left);
}

// A screen full of different cells, so that a cell written over shows.
void Scribble(VideoMemory& video, std::uint8_t seed) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      video.at(row, col) = Cell{static_cast<std::uint8_t>(row * 7 + col + seed),
                                static_cast<std::uint8_t>(row + col * 3)};
    }
  }
}

// Every changed cell lies in the box (rows top to bottom) or its shadow.
void CheckOnlyBoxChanged(const VideoMemory& video, const Screen& before, const BoxColumns& cols,
                         int top, int bottom) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      if (video.at(row, col) == before[row - 1][col - 1]) continue;
      bool inBox = row >= top && row <= bottom && col >= cols.left && col <= cols.right;
      bool inShadow =
          row >= top + 1 && row <= bottom + 1 && col >= cols.left + 2 && col <= cols.right + 2;
      Check(inBox || inShadow);
    }
  }
  Check(video.cursorRow >= 1 && video.cursorRow <= kScreenRows);
  Check(video.cursorCol >= 1 && video.cursorCol <= kScreenCols);
}

std::string Text(fuzz::Input& input, std::size_t length) {
  std::string out(input.take(length));
  while (out.size() < length) out += static_cast<char>('a' + out.size() % 26);
  return out;
}

void OneBox(fuzz::FuzzShell& fs, Shell& shell, fuzz::Input& input) {
  std::uint8_t kind = input.byte();
  std::string header = Text(input, input.byte() % 100);
  std::string message = Text(input, input.byte() % 140);
  bool confirm = (kind & 1) != 0;
  ScriptedConsole& console = fs.console();
  Scribble(console.video(), kind);
  const Screen before = console.video().cells;
  const WindowRect windowBefore = shell.crt.window();

  int kept = confirm ? shell.confirmBoxLeft : shell.messageBoxLeft;
  std::string prompt;
  KeySet accepted;
  if (confirm) {
    prompt = Text(input, input.byte() % 120);
    std::string acceptedKeys = Text(input, input.byte() % 4 + 1);
    accepted = KeysOf(acceptedKeys);
    // Keys that are not accepted first; the box waits for an accepted one.
    for (std::uint8_t c = input.byte() % 4; c > 0; --c) {
      std::uint8_t key = input.byte();
      if (!accepted.test(key) && !accepted.test(key ^ 0x20)) console.pushKey(keys::Char(key));
    }
    std::size_t length = std::max(std::min<std::size_t>(message.size(), 67), prompt.size());
    BoxColumns cols = BoxGeometry(static_cast<int>(length), kept);
    console.pushAction([&, cols] { CheckOnlyBoxChanged(console.video(), before, cols, 10, 16); });
    console.pushKey(keys::Char(static_cast<std::uint8_t>(acceptedKeys[0])));
    std::uint8_t key = ConfirmBox(shell, header, message, prompt, accepted);
    Check(accepted.test(key) || accepted.test(key ^ 0x20));
    Check(shell.confirmBoxLeft == cols.left);
  } else {
    BoxColumns cols =
        BoxGeometry(static_cast<int>(std::min<std::size_t>(message.size(), 67)), kept);
    console.pushAction([&, cols] { CheckOnlyBoxChanged(console.video(), before, cols, 10, 17); });
    console.pushKey(keys::Char(input.byte()));
    MessageBox(shell, header, message);
    Check(shell.messageBoxLeft == cols.left);
  }
  Check(console.exhausted());
  Check(console.video().cells == before);
  Check(shell.windows.count() == 0);
  const WindowRect& windowAfter = shell.crt.window();
  Check(windowAfter.left == windowBefore.left && windowAfter.right == windowBefore.right &&
        windowAfter.top == windowBefore.top && windowAfter.bottom == windowBefore.bottom);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  // The geometry alone, for any length and any kept column.
  auto number = [&input] {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | input.byte();
    return v;
  };
  int length = static_cast<int>(number() & 0x7FFFFFFF);
  int kept = static_cast<int>(number());
  CheckColumns(BoxGeometry(length, kept), kept);

  fuzz::FuzzShell& fs = fuzz::TheShell();
  Shell& shell = fs.fresh();
  fs.console().setMousePresent((input.byte() & 1) != 0);
  for (int boxes = 0; boxes < 8 && !input.empty(); ++boxes) OneBox(fs, shell, input);
  fs.console().setMousePresent(false);
  return 0;
}
