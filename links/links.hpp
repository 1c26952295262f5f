// Linked items: the runner and its chooser, the maker and editor, the deletion.
#pragma once

#include <string>
#include <string_view>

struct Shell;

std::string LinkRunner(Shell& shell);
int LinkChooser(Shell& shell, std::string_view title);  // record number, 0 for none
void LinkEditor(Shell& shell, std::string_view mode, int recordNumber);
void SetupLinks(Shell& shell);
void EditLinks(Shell& shell);
void LinkDeleter(Shell& shell, int recordNumber);
