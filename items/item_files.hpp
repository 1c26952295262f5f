// Reading and writing one item file into and from the current item.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Shell;

enum class ItemReadResult { kRead, kNotFound, kCannotOpen, kCannotRead };
enum class ItemWriteResult { kWritten, kCannotCreate };

// attributesBefore gets the file's attributes as they were, for the caller to put back.
ItemReadResult ReadItemFile(Shell& shell, std::string_view path, std::uint8_t& attributesBefore);
ItemWriteResult WriteItemFile(Shell& shell);
std::string ItemFileName(std::string_view title);
