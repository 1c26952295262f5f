// The message box, the confirmation box and the erase that reports failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolkit/widgets.hpp"

struct Shell;

void MessageBox(Shell& shell, std::string_view header, std::string_view message);
// When the last run could not start because the machine lacks something the
// user can add (the DOS emulator, a display for it), says so in an " ERROR "
// box and returns true; such a run is not tried again another way.
bool ShowRunProblem(Shell& shell);
// Returns the accepted key, letters in upper case.
std::uint8_t ConfirmBox(Shell& shell, std::string_view header, std::string_view message,
                        std::string_view prompt, const KeySet& accepted);
void EraseFileReporting(Shell& shell, std::string_view fileName);
// The message for a save refused because the pending file's name beside the
// file is taken (by another user's file or link, or a directory): the disk
// is fine and nothing was saved.
std::string PendingNameTakenMessage(std::string_view pendingName);

// The box's columns for a message (and prompt) length, moving the kept left column.
struct BoxColumns {
  int left = 0, right = 0, width = 0;
};
BoxColumns BoxGeometry(int length, int& boxLeftColumn);
