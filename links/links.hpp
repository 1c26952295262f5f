// Linked items: the runner and its chooser, the maker and editor, the deletion.
#pragma once

#include <string>
#include <string_view>

#include "links/link_item.hpp"

struct Shell;
struct LinkNameList;
class EntryScreen;

std::string LinkRunner(Shell& shell);
// Shows the loaded names; returns the record number (0 for none) and sets
// shell.LinkExitCommand to "", "DEL", "EDIT" or "SETUP".
int LinkChooser(Shell& shell, std::string_view title, const LinkNameList& names);
void LinkEditor(Shell& shell, std::string_view mode, int recordNumber);
void SetupLinks(Shell& shell);
void EditLinks(Shell& shell);
void LinkDeleter(Shell& shell, int recordNumber);

// The command tail that opens the item's document: parameters, the optional
// blank, the document's directory and name, after one blank; at most 80 characters.
std::string LinkCommandTail(Shell& shell, const LinkItem& item);
// The name that the item's program is stored under when the item is saved.
std::string ProgramFullName(Shell& shell, const LinkItem& item);
// The seven fields of the link entry screen over `work`.
void LinkEntryScreen(EntryScreen& screen, LinkItem& work);
// "MENUFILE.$$$" in the link file's directory.
std::string LinkTempFileName(std::string_view linkFilePath);
