// The host directory a drive letter is set to stand for.
#pragma once

#include <string>

// The real path of `path` (symbolic links and "." and ".." resolved) when it
// is absolute and names an existing host directory; false otherwise.
bool ResolveHostDirectory(const std::string& path, std::string& resolved);
