// Small directory services that many parts use.
#pragma once

#include <string>
#include <string_view>

namespace dos {
class Dos;
}

std::string CurrentDirectory(dos::Dos& dos);
bool FileExists(dos::Dos& dos, std::string_view name);
// found is false and fullName is the name unchanged when nothing is found.
bool LocateProgram(dos::Dos& dos, std::string_view name, std::string& fullName);
std::string DirectoryOf(std::string_view name);
std::string WithBackslash(std::string_view directory);
// A drive's root written as "C:\": three characters, the last a backslash.
bool IsDriveRoot(std::string_view directory);
// A program's directory and file name as one name: an empty directory gives
// the file alone, a root such as C:\ or \ takes it directly, any other
// directory with a backslash between.
std::string JoinProgramPath(std::string_view directory, std::string_view file);
// The part after the last backslash or colon.
std::string FileNamePart(std::string_view name);
// Removes leading and trailing characters 0 to 32.
std::string TrimBlanks(std::string_view text);
