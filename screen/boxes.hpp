// The message box, the confirmation box and the erase that reports failure.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/toolkit/widgets.hpp"

struct Shell;

void MessageBox(Shell& shell, std::string_view header, std::string_view message);
// Returns the accepted key, letters in upper case.
std::uint8_t ConfirmBox(Shell& shell, std::string_view header, std::string_view message,
                        std::string_view prompt, const KeySet& accepted);
void EraseFileReporting(Shell& shell, std::string_view fileName);

// The box's columns for a message (and prompt) length, moving the kept left column.
struct BoxColumns {
  int left = 0, right = 0, width = 0;
};
BoxColumns BoxGeometry(int length, int& boxLeftColumn);
