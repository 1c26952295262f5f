// The last stage of deleting a menu item: the question and the erase.
#include "items/choosers.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/shell.hpp"

std::string TitleOfFileName(std::string_view name) {
  return std::string(name.substr(0, name.find('.')));
}

void ConfirmItemDeletion(Shell& shell, std::string_view path, std::uint8_t attributesBefore) {
  std::string title = TitleOfFileName(FileNamePart(path));
  RepaintDesktop(shell);
  std::uint8_t answer =
      ConfirmBox(shell, " ATTENTION ", " Menu Item \"" + title + "\" is to be DELETED ",
                 " Should I Delete It? (Y, N, ESC) ", KeysOf("YN\x1B"));
  if (answer == 'Y') {
    // A file that went away since the listing is passed over without a word.
    EraseFileReporting(shell, path);
  } else {
    dos::BestEffort(shell.dos.setAttributes(path, attributesBefore));  // the item stays as it is
  }
  RepaintDesktop(shell);
  shell.crt.mouse.lineEditKeyOrButton = false;
  shell.crt.mouse.pickListMouse = false;
}
