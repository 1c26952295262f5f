// Host file operations behind the DOS services that write files the user
// keeps or files under fixed names: exclusive creation that never follows a
// symbolic link, the deny-all lock a created file is held with, the names
// symbolic links lead to, and the pieces of a replacement (the attribute
// word carried over, the directory's rename made durable). Results are the
// host's own: a descriptor or a bool, with errno where it tells more; the DOS
// services turn them into DOS error codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host_files {

// Creates `path` new for reading and writing, owner-only, never through a
// symbolic link, and holds it with a lock that every other creation, erase
// and replacement respects. A leftover regular file of this user under the
// name is removed first; a symbolic link, directory, device, FIFO or another
// user's file makes it fail with errno EEXIST, so does a file another process
// holds, unless `waitForHolder`: then it waits until the holder lets go.
// Returns the descriptor, or -1 with errno set.
int CreateExclusive(const std::string& path, bool waitForHolder);
// Removes a regular file of this user under `path` that no process holds
// (what a shell ended by SIGKILL leaves); true when the name is free then.
// On a file system without locks no file is known to be unheld: it stays.
bool ClearLeftover(const std::string& path);
// Whether the file system of the open file keeps locks.
bool LocksKept(int fd);

// Locks are open-file-description locks: they belong to the open file, not
// to the process, so two shells and two handles of one shell exclude each
// other, and closing another handle of the file does not drop them. A
// read-modify-write locks the file's bytes (kWhole: all of them up to
// kSharingByte); a created file is held for its shell alone by a lock on
// kSharingByte, far past the end of any of the shell's files, and as no
// leftover by the byte after it (kHeld covers both): a pending file renamed
// into place lets others share it (kSharing released) while it is still held
// until its descriptor is closed.
enum class LockOn : std::uint8_t { kWhole, kSharing, kHeld };
// Takes a read (shared) or write lock; waits for other holders when asked.
// A file system without locks counts as taken (it cannot be shared safely,
// but that is no reason to refuse its files).
bool Lock(int fd, bool write, bool wait, LockOn on);
// Lets go of this open file's lock on those bytes.
void Unlock(int fd, LockOn on);
// Whether another open file holds any lock on this one (a shell using it).
bool HeldElsewhere(int fd);
// Whether another open file holds this one for its shell alone.
bool DeniedElsewhere(int fd);

// The file a name finally stands for: symbolic links followed, relative ones
// from the directory of the link. The last one need not exist.
std::string FinalTarget(const std::string& path);
// The same for a name that is to be written through: a symbolic link is
// followed only when this process's user or root owns it, as the kernel's
// protected_symlinks rule has it, so that a link another user planted in a
// directory both can write leads nowhere. False at such a link.
bool TrustedTarget(const std::string& path, std::string& target);
// The same rule at every component of a name that is to be changed: from
// the directory `base` (which has no link in it), the names of `below` are
// taken one by one, each symbolic link among them followed only when this
// user or root owns it, the last name's only when `followLast`. `target` is
// then the host path with no link in it but (not followed) the last name;
// false at another owner's link anywhere, or at a loop of links.
bool TrustedPath(const std::string& base, std::string_view below, bool followLast,
                 std::string& target);
// Opens a host path that has no symbolic link in it, refusing (ELOOP) when a
// link has appeared at any of its components since it was checked; where the
// kernel cannot refuse that, at least at the last.
int OpenWithoutLinks(const std::string& path, int flags);

std::string HostDirectoryOf(const std::string& path);
std::string HostBaseName(const std::string& path);

// An absolute host path with "." and ".." applied and repeated slashes removed;
// empty for a relative path.
std::string Normalize(std::string_view hostPath);

// Makes a rename or creation in the directory of `path` reach the medium.
void SyncDirectoryOf(const std::string& path);

// Gives the open file `to` the DOS attribute word that the file `from` keeps
// in its extended attributes, when it has one.
void CopyAttributeWord(const std::string& from, int to);

}  // namespace host_files
