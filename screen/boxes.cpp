#include "screen/boxes.hpp"

#include <algorithm>

#include "mainmenu/framed_window.hpp"
#include "platform/ascii.hpp"
#include "screen/colours.hpp"
#include "startup/directory.hpp"
#include "startup/shell.hpp"

namespace {

struct BoxColours {
  std::uint8_t header, frame, background, text;
};

BoxColours PickBoxColours(const Shell& shell) {
  // Header and frame are whole attributes, background times 16 plus foreground (78 is 4 * 16 +
  // 14); the last two are separate colour numbers.
  if (IsMonochrome(shell)) return {112, 112, 7, 0};
  return {78, 76, 4, 15};
}

constexpr int kMessageTop = 10, kMessageBottom = 17;
constexpr int kConfirmTop = 10, kConfirmBottom = 16;

// The box's inside is written in the box colours.
void UseBoxText(Shell& shell, const BoxColours& colours) {
  shell.crt.textBackground(colours.background);
  shell.crt.textColor(colours.text);
}

}  // namespace

BoxColumns BoxGeometry(int length, int& boxLeftColumn) {
  // A box's left column lies in 1 to 40, and every length from 76 on gives
  // the widest box; held to those ranges, no kept column and no prompt,
  // however long, can move a box off the screen or overflow the sums below.
  boxLeftColumn = std::clamp(boxLeftColumn, 1, 40);
  length = std::clamp(length, 0, 255);
  bool shortText = length < 32;
  int r = shortText ? 54 : length + 22;
  if (r > 78) r = 78;
  // With length 20 and kept column 1, r is 54 and a is 13; then r becomes 68 and w 55, giving
  // columns 12 to 69. The same call again starts from 12 and gives 18 to 63; repeats settle at 23
  // to 58.
  int a = (80 - (r - boxLeftColumn)) / 2;
  boxLeftColumn = a;
  r = shortText ? 81 - a : length + a + 2;
  if (r > 78) r = 78;
  int w = r - a;
  BoxColumns cols;
  cols.width = w;
  cols.left = (80 - w) / 2;
  cols.right = 81 - cols.left;
  boxLeftColumn = cols.left;
  return cols;
}

void MessageBox(Shell& shell, std::string_view header, std::string_view message) {
  Crt& crt = shell.crt;
  // Stays on after the box has closed; a caller that needs the earlier setting must save it.
  crt.mouse.lineEditKeyOrButton = true;
  std::string text = Cut(message, 67);
  BoxColours colours = PickBoxColours(shell);
  BoxColumns cols = BoxGeometry(static_cast<int>(text.size()), shell.messageBoxLeft);

  ShadowedWindowScope box(shell, cols.left, kMessageTop, cols.right, kMessageBottom, header,
                          colours.header, colours.frame);
  UseBoxText(shell, colours);
  crt.hiddenCursor();
  crt.clearWindow();
  crt.newLine();
  crt.write(text);
  crt.newLine();

  // Centres the six-column OK button: columns 12 to 69 give 11 + 28 = 39. Its rows, 14 to 16, end
  // just above the bottom frame row.
  int c = text.size() < 32 ? cols.left - 1 + (cols.right - cols.left) / 2
                           : cols.left - 2 + (cols.right - cols.left) / 2;
  std::uint8_t ok = shell.colours.HighlightAttr;
  crt.fastWrite("\xD6\xC4\xC4\xC4\xC4\xB7", 14, c, ok);
  crt.fastWrite("\xBA OK \xBA", 15, c, ok);
  crt.fastWrite("\xD3\xC4\xC4\xC4\xC4\xBD", 16, c, ok);

  box.showMouse();
  crt.readKeyOrButton();
  box.close();
  crt.normalCursor();
}

std::uint8_t ConfirmBox(Shell& shell, std::string_view header, std::string_view message,
                        std::string_view prompt, const KeySet& accepted) {
  Crt& crt = shell.crt;
  crt.mouse.lineEditKeyOrButton = true;
  std::string text = Cut(message, 67);
  int length = static_cast<int>(std::max(text.size(), prompt.size()));
  BoxColours colours = PickBoxColours(shell);
  BoxColumns cols = BoxGeometry(length, shell.confirmBoxLeft);

  ShadowedWindowScope box(shell, cols.left, kConfirmTop, cols.right, kConfirmBottom, header,
                          colours.header, colours.frame);
  UseBoxText(shell, colours);
  int keyRow = 14;
  int keyCol = cols.left + static_cast<int>(prompt.size()) + 1;
  // A prompt too long for the box runs on into the next row, and the key is read there: length 80
  // in a box of width 77 at column 1 gives row 15, column 4.
  if (length > cols.width) {
    keyRow = 15;
    keyCol = cols.left + (length - cols.width);
  }
  crt.clearWindow();
  crt.newLine();
  crt.write(text);
  crt.newLine();
  crt.newLine();
  crt.write(prompt);

  box.showMouse();
  std::uint8_t key = ReadKeyPrompt(crt, "", keyRow, keyCol, 0x0F, accepted);
  return UpperAscii(key);
}

void EraseFileReporting(Shell& shell, std::string_view fileName) {
  if (!FileExists(shell.dos, fileName)) return;
  // DOS refuses to erase a read-only file, so the attributes are replaced first. The erase is
  // tried even if that fails, and one box covers both failures.
  bool attributesSet = dos::Ok(shell.dos.setAttributes(fileName, dos::attr::kArchive));
  bool erased = dos::Ok(shell.dos.erase(fileName));
  if (!attributesSet || !erased) {
    MessageBox(shell, " ERROR ", " Disk Write Error! The disk may be write-protected.");
  }
}

bool ShowRunProblem(Shell& shell) {
  std::string problem = shell.machine.runner.takeRunProblem();
  if (problem.empty()) return false;
  MessageBox(shell, " ERROR ", " " + problem);  // a blank first, as in every box
  return true;
}

std::string PendingNameTakenMessage(std::string_view pendingName) {
  std::string message = " ";
  message.append(pendingName);
  message.append(" is taken by another shell or user: Not Saved! ");
  return message;
}
