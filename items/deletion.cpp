// The last stage of deleting a menu item: the question and the erase.
#include "items/choosers.hpp"
#include "platform/dos/dos.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/shell.hpp"

std::string TitleOfFileName(std::string_view name) {
  // The whole title as the list shows it, also when a damaged one holds a ".".
  return std::string(name.substr(0, name.rfind('.')));
}

void ConfirmItemDeletion(Shell& shell, std::string_view path, dos::KeptAttributes& attributes) {
  std::string title = TitleOfFileName(FileNamePart(path));
  RepaintDesktop(shell);
  std::uint8_t answer =
      ConfirmBox(shell, " ATTENTION ", " Menu Item \"" + title + "\" is to be DELETED ",
                 " Should I Delete It? (Y, N, ESC) ", KeysOf("YN\x1B"));
  if (answer == 'Y') {
    // A file that went away since the listing is passed over without a word.
    EraseFileReporting(shell, path);
    // An erased symbolic link leaves its target, which gets its attributes
    // back; a file that stays (the erase failed) stays archive only.
    if (FileExists(shell.dos, path)) attributes.forget();
  }
  attributes.putBack();
  RepaintDesktop(shell);
  shell.crt.mouse.lineEditKeyOrButton = false;
  shell.crt.mouse.pickListMouse = false;
}
