// Reading and writing one item file into and from the current item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct MenuItem;
struct Shell;
namespace dos {
class KeptAttributes;
}

enum class ItemReadResult { kRead, kNotFound, kCannotOpen, kCannotRead };
// kNameTaken: the pending file's name is taken (no disk error).
enum class ItemWriteResult { kWritten, kCannotCreate, kNameTaken };

// `kept` notes the file's attributes as they were, for the caller to put back
// (they go back at the end of its life at the latest).
ItemReadResult ReadItemFile(Shell& shell, std::string_view path, dos::KeptAttributes& kept);
// Reads the one record of an item file without touching its attributes; the
// item is changed only when the whole record was read.
ItemReadResult ReadItemRecord(Shell& shell, std::string_view path, MenuItem& item);
ItemWriteResult WriteItemFile(Shell& shell);
std::string ItemFileName(std::string_view title);
// False for a title that would name a path rather than one file in the
// current directory.
bool TitleNamesAFile(std::string_view title);
