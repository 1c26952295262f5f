// The item choosers, the password prompt and gate, the maker, editor and deletion.
#pragma once

#include <string>
#include <string_view>

struct Shell;

void PaintChooserScreen(Shell& shell);
std::string RunChooser(Shell& shell);
void EditItem(Shell& shell, std::string_view path);
void DeleteItem(Shell& shell, std::string_view path);
std::string PasswordPrompt(Shell& shell);
enum class GateResult { kPassed, kAbandoned, kRefused };
GateResult PasswordGate(Shell& shell, std::string_view stored);
void SetupItems(Shell& shell, std::string_view mode);
