// Host file operations behind the DOS services that write files the user
// keeps or files under fixed names: exclusive creation that never follows a
// symbolic link, the deny-all lock a created file is held with, and the
// names symbolic links lead to.
#pragma once

#include <string>

#include "platform/dos/dos.hpp"

namespace dos::host {

// Creates `path` new for reading and writing, owner-only, never through a
// symbolic link, and holds it with a lock that every other creation, erase
// and replacement respects. A leftover regular file of this user under the
// name is removed first; a symbolic link, directory, device, FIFO or another
// user's file makes it fail (kAccessDenied), so does a file another process
// holds, unless `waitForHolder`: then it waits until the holder lets go.
// Returns the descriptor, or -1 with `error` set (and errno as the host left it).
int CreateExclusive(const std::string& path, bool waitForHolder, Error& error);

// Removes a regular file of this user under `path` that no process holds
// (what a shell ended by SIGKILL leaves); true when the name is free then.
bool ClearLeftover(const std::string& path);

// Whether another open file holds a lock on this one (a shell using it).
bool HeldElsewhere(int fd);

// The file a name finally stands for: symbolic links followed, relative ones
// from the directory of the link. The last one need not exist.
std::string FinalTarget(const std::string& path);

std::string HostDirectoryOf(const std::string& path);
std::string HostBaseName(const std::string& path);

// Makes a rename or creation in the directory of `path` reach the medium.
void SyncDirectoryOf(const std::string& path);

}  // namespace dos::host
