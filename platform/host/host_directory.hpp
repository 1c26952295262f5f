// Host paths that machine settings name: the directory a drive letter is set
// to stand for, a file of the user's to read.
#pragma once

#include <string>

// The real path of `path` (symbolic links and "." and ".." resolved) when it
// is absolute and names an existing host directory; false otherwise.
bool ResolveHostDirectory(const std::string& path, std::string& resolved);

// True when `path` is absolute and names a regular host file that this
// process may read.
bool IsReadableHostFile(const std::string& path);
