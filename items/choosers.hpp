// The item choosers, the password prompt and gate, the maker, editor and deletion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit/widgets.hpp"

namespace dos {
class KeptAttributes;
}

struct Shell;

// How one pick list of item files ended. Callers test kNoItems and the three
// keys first; an empty path then means the list was left without a choice.
enum class PickResult : int {
  kChosen = 0,
  kCancelled = 1,
  kNoItems = 2,
  kDeleteKey = 1010,
  kEditKey = 1020,
  kSetupKey = 1030,
};
struct ItemPick {
  PickResult result = PickResult::kCancelled;
  std::string path;  // full path of the highlighted item file, or empty
};

void PaintChooserScreen(Shell& shell);
ItemPick PickItemFile(Shell& shell, std::string_view header);
std::string RunChooser(Shell& shell);
void EditItem(Shell& shell, std::string_view path);
void DeleteItem(Shell& shell, std::string_view path);
std::string PasswordPrompt(Shell& shell);
enum class GateResult { kPassed, kAbandoned, kRefused };
GateResult PasswordGate(Shell& shell, std::string_view stored);

void SetupItems(Shell& shell, std::string_view mode);
void ItemMaker(Shell& shell);
void ItemEditor(Shell& shell, std::string_view path);
// The seven fields over the current item, edited until finish or abandon.
EntryExit ItemEntryScreen(Shell& shell);

// The last stage of a deletion: asks, then erases the item file or puts its
// attributes back. The file's attributes are archive only on entry.
void ConfirmItemDeletion(Shell& shell, std::string_view path, dos::KeptAttributes& attributes);
// The file name without its last extension: the title of an item file.
std::string TitleOfFileName(std::string_view name);
// The desktop pattern over rows 2 to 24, the whole screen active afterwards.
void RepaintDesktop(Shell& shell);
