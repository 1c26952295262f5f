// DOS services over the host file system. Every path given or returned here is
// a DOS path (drive, colon, backslashes); only this layer knows host paths.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.hpp"
#include "platform/dos/known_directories.hpp"

namespace dos {

// DOS error codes, as INT 21h reports them. A result must be looked at: a
// caller that has no use for one says so with BestEffort and a reason.
enum class [[nodiscard]] Error : std::uint16_t{
    kOk = 0,
    kInvalidFunction = 1,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kArenaTrashed = 7,  // the chain of memory blocks is damaged
    kNotEnoughMemory = 8,
    kInvalidBlock = 9,
    kBadEnvironment = 10,
    kBadFormat = 11,
    kInvalidAccess = 12,
    kInvalidDrive = 15,
    kCurrentDirectory = 16,
    kNotSameDevice = 17,
    kNoMoreFiles = 18,
    kWriteFault = 29,
    kReadFault = 30,
    kSharingViolation = 32,  // the name is another process's (or user's) to use
    kDiskFull = 39,
    kFileExists = 80,
};
inline bool Ok(Error e) {
  return e == Error::kOk;
}
// Drops a result on purpose, for a step whose failure changes nothing that
// follows (an attribute put back, a leftover removed). The reason goes beside
// the call.
inline void BestEffort(Error) {}

namespace attr {
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolume = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
}  // namespace attr

enum class OpenMode : std::uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };
// Where a seek counts from.
enum class SeekFrom : std::uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// A file handle: the host descriptor behind it. -1 is no file.
using Handle = int;

struct FindData {
  std::string name;  // upper case, as DOS gives it back
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0, time = 0;  // last written, packed as DOS keeps them
  // Search state, owned by the platform.
  std::vector<std::pair<std::string, std::string>> pending;  // host name, DOS name
  std::string directory;
  std::string pattern;
  std::uint8_t mask = 0;
};

// The operations that write, for making the k-th call fail in tests.
enum class FaultOp : std::uint8_t {
  kCreate,
  kOpen,
  kWrite,
  kRead,
  kClose,
  kErase,
  kRename,
  kSetAttributes
};

// A file's attributes as noted before the shell changed them: also the host
// file they belong to (the target of a symbolic link) and its exact
// permission bits, so that they can be put back exactly.
struct AttributeNote {
  bool found = false;
  // False when the name leads through another user's symbolic link: the
  // shell changes nothing there, so there is nothing to put back either.
  bool changeable = false;
  std::uint8_t attributes = 0;
  std::string hostFile;
  std::uint32_t permissions = 0;
};

class Dos {
 public:
  // drives: letter ('C') to host directory. 'C' must be present ("/").
  Dos(std::map<char, std::string> drives, std::string programHostPath,
      std::string hostWorkingDirectory, std::vector<std::string> hostEnvironment);

  // --- Paths -------------------------------------------------------------
  // The host path of a DOS path (relative names use the current drive and
  // directory). Lookup is case-insensitive, exact case first. The last
  // component need not exist (it is then taken as given). Fails for an
  // invalid drive or a missing parent directory.
  std::optional<std::string> hostPath(std::string_view dosPath) const;
  // Like hostPath, but a name below directories that do not exist is
  // translated all the same, by its names as given: for command lines, whose
  // programs make such directories or report them missing themselves.
  std::optional<std::string> hostPathByName(std::string_view dosPath) const;
  // Like hostPath, and for NAME.EXE / NAME.COM that do not exist, an
  // executable NAME without extension in the same directory.
  std::optional<std::string> hostProgramPath(std::string_view dosPath) const;
  // The DOS form of a host path, upper case; empty when no drive maps it.
  std::string dosPath(std::string_view hostPath) const;
  // A program argument from the host as DOS text (cp437::FromUtf8Text). When
  // it has a character that code page 437 lacks and its value (past the first
  // "=", else all of it) names an existing host file, the value is that
  // file's DOS path, through its short aliases: every host directory can be
  // named, as every one has a DOS form.
  std::string dosArgument(std::string_view hostArgument) const;
  // Full DOS form of a DOS name relative to the current directory: "C:\X\Y".
  std::string fullPath(std::string_view dosPath) const;
  // Names as DOS programs see them: every host name that is no valid 8.3
  // name (beside those without a code-page-437 form, which always are) is
  // seen through its short alias "LONGNA~1.TXT". Off (the shell's view), long
  // names are seen as they are. Lookups take the aliases in either view.
  void setShortNames(bool on);
  bool shortNames() const { return shortNames_; }

  // --- Drives and directories ---------------------------------------------
  std::uint8_t currentDrive() const;  // 0 = A
  bool setCurrentDrive(std::uint8_t drive);
  bool driveValid(std::uint8_t drive) const;
  // The current directory of the current drive, with drive: "C:\" or "C:\MENUS".
  std::string currentDirectory() const;
  std::optional<std::string> currentDirectory(std::uint8_t drive) const;
  // Changes directory; a leading "X:" also selects that drive (the run-time's
  // ChDir). "X:" alone only selects the drive.
  Error changeDirectory(std::string_view dosPath);
  // A new directory, owner-only; kAccessDenied when the name exists.
  Error makeDirectory(std::string_view dosPath);
  // Removes an empty directory; a drive's current directory is refused
  // (kCurrentDirectory), a non-empty one is kAccessDenied.
  Error removeDirectory(std::string_view dosPath);
  // Free space of a drive in bytes; -1 for an invalid drive.
  std::int64_t freeSpace(std::uint8_t drive) const;

  // --- Attributes, erase, rename -------------------------------------------
  Error getAttributes(std::string_view path, std::uint8_t& attributes) const;
  Error setAttributes(std::string_view path, std::uint8_t attributes);
  Error erase(std::string_view path);
  Error rename(std::string_view from, std::string_view to);
  // Puts `from` in place of `to` in one step (host rename over an existing file).
  Error replace(std::string_view from, std::string_view to);
  // Notes the attributes of an existing file; restoreAttributes puts them
  // back on the same host file (through a symbolic link, its target), the
  // permission bits exactly as they were.
  Error noteAttributes(std::string_view path, AttributeNote& note) const;
  Error restoreAttributes(const AttributeNote& note);

  // --- Replacing a file the user keeps --------------------------------------
  // Starts rewriting the whole file that `path` names: the handle writes a
  // new file `pendingName` beside it (beside the target of a symbolic link),
  // created as a fixed-name file is; where that directory refuses new files
  // but the file is writable, the handle writes the file itself from its
  // start. The file is locked against other shells until the end. A pending
  // file is removed also when a signal ends the shell. kSharingViolation: the
  // pending name is taken by what is no leftover of this user's (a link, a
  // directory, another user's file), not a fault of the disk.
  Error beginReplace(std::string_view path, std::string_view pendingName, Handle& handle);
  // Puts the written bytes in place of the file in one step, with the file's
  // permission bits (owner-only for a new one), and makes the directory reach
  // the medium. On failure the old file is there as it was: kWriteFault when
  // the new bytes did not reach the medium, another code when they could not
  // be put in place.
  Error commitReplace(Handle handle);
  // Gives up: the pending file goes, the file keeps its old bytes.
  void abandonReplace(Handle handle);
  // Whether the replacement puts a new file in the old one's place: false
  // where it rewrites the file itself (its directory takes no new file) or
  // where the file has further names (hard links) that a new file would leave
  // with the old bytes. A caller that can do with less then does so.
  bool replacesWholeFile(Handle handle) const;
  // Removes a pending or temporary file that a shell ended by SIGKILL left:
  // a regular file of this user that no shell holds. Anything else stays,
  // also every file where the file system keeps no locks (a shell may hold
  // it). kOk when the name is free.
  Error clearLeftover(std::string_view path);
  // Removes the file that an open handle of this shell's holds, when `path`
  // still names it, and closes the handle: the shell's own file goes also
  // where nothing could tell it from another shell's.
  Error closeAndErase(Handle handle, std::string_view path);

  // --- Locks for read-modify-write ------------------------------------------
  // Holds an advisory lock on the file `path` names (through a symbolic link,
  // its target), waiting while another shell holds it; nested locks of this
  // shell on one file are counted. `token` is for unlockFile.
  Error lockFile(std::string_view path, int& token);
  void unlockFile(int token);

  // --- Files by handle -------------------------------------------------------
  // Opened and created files are not inherited by children. New files are
  // readable and writable by their owner only. A created file is held for
  // this Dos alone while it is open: other shells cannot open it, this Dos can.
  Error open(std::string_view path, OpenMode mode, Handle& handle);
  // Whether the file `path` names lies on a medium mounted read-only (a CD,
  // a read-only share): nothing on it can be written, whatever its attributes.
  bool onReadOnlyMedium(std::string_view path) const;
  Error create(std::string_view path, std::uint8_t attributes, Handle& handle);
  Error read(Handle handle, void* buffer, std::uint32_t count, std::uint32_t& done);
  Error write(Handle handle, const void* buffer, std::uint32_t count, std::uint32_t& done);
  Error seek(Handle handle, std::uint32_t offset);
  Error fileSize(Handle handle, std::uint32_t& size);
  // Moves the file pointer and gives the new position, counted in 32 bits as
  // DOS counts it: a place before the start wraps round to near 4 GB.
  Error seek(Handle handle, std::int32_t offset, SeekFrom from, std::uint32_t& position);
  // Makes the file end at the file pointer (shorter or, with zeros, longer).
  Error truncateHere(Handle handle);
  // A second handle on the same open file: they share the file pointer.
  Error duplicate(Handle handle, Handle& copy);
  // The date and time the file was last written, packed as DOS keeps them,
  // and setting them.
  Error fileTime(Handle handle, std::uint16_t& date, std::uint16_t& time);
  Error setFileTime(Handle handle, std::uint16_t date, std::uint16_t time);
  Error flush(Handle handle);  // data on the medium
  Error close(Handle handle);

  // --- Directory search ------------------------------------------------------
  // Pattern with * and ? in the last component; the mask admits hidden (0x02),
  // system (0x04) and directory (0x10) entries; normal files always match.
  Error findFirst(std::string_view pattern, std::uint8_t mask, FindData& data);
  Error findNext(FindData& data);

  // --- Environment, date and time, version ----------------------------------
  // The DOS environment: the host's in code page 437, with PATH and COMSPEC
  // translated.
  const std::vector<std::string>& environment() const { return environment_; }
  std::string getEnv(std::string_view name) const;  // empty when not set
  // The shell's own program file, full DOS name (the end of the environment block).
  std::string programFileName() const;
  // True when the DOS name is the shell's own program file: the very host
  // file that runs, under any name or link; never another copy of it.
  bool isShellProgram(std::string_view dosName) const;
  // Shows a host program file under a full DOS name elsewhere: the shell's
  // own file as ZELM.EXE in the directory it keeps its menus in, and its
  // sibling programs beside it, as they were installed together on DOS. The
  // name exists for the attribute query and for running programs while no
  // real file of that name is there. The first name shown is the shell's own.
  void showProgram(std::string_view dosName, std::string hostFile);
  LocalTime now() const;

  // --- What a program runner needs to start a child -------------------------
  // The host environment the shell was given, which children get.
  const std::vector<std::string>& hostEnvironment() const { return hostEnvironment_; }
  // The shell's own program file on the host.
  const std::string& programHostPath() const { return programHostPath_; }
  // Each drive's host directory, and its current directory in DOS form
  // without the drive ("\MENUS").
  const std::map<char, std::string>& driveRoots() const { return drives_; }
  const std::map<char, std::string>& currentDirectories() const { return currentDirs_; }

  // --- Faults on purpose, for tests -------------------------------------------
  // When set, called before each operation of that kind; a result other than
  // kOk makes the operation fail with it.
  std::function<Error(FaultOp)> fault;
  // When set, called by an open for writing after the links of the name
  // have been checked and before the host open, with the host file it
  // opens: a test swaps a symbolic link in there, which the open must refuse.
  std::function<void(const std::string& hostFile)> afterLinkCheck;
  // How many times this Dos has read a host directory's entries: a test sees
  // that a lookup through an alias reads none while the directory is unchanged.
  std::uint64_t directoryReads() const { return known_.reads; }

 private:
  // A DOS path taken apart: its drive and the names from the root, with "."
  // and ".." already applied.
  struct DosName {
    char drive = 'C';
    std::vector<std::string> parts;
  };
  std::optional<DosName> parse(std::string_view dosPath) const;
  // The host path of a parsed name; the last name may be missing when allowed.
  std::optional<std::string> resolve(const DosName& name, bool lastMayBeMissing) const;
  // The host path of the DOS name `part` in the host directory `directory`:
  // the entry it finds, or (when allowed) the name as given.
  std::optional<std::string> entryPath(const std::string& directory, const std::string& part,
                                       bool mayBeMissing) const;
  // The DOS form of the host path `below` under the host directory `root`:
  // names upper case, aliases where the DOS side needs them, with
  // backslashes ("GAMES\\DOOM"); nothing when a name is not to be seen.
  std::optional<std::string> dosFormBelow(const std::string& root, std::string_view below) const;
  Error consult(FaultOp op) const;
  // The host path of a DOS name that is to be changed (created, written,
  // erased, renamed, given attributes): every symbolic link in it below the
  // drive's root followed, the last name's only when `followLast`, so that
  // the path has none left. kAccessDenied at a link that neither this user
  // nor root owns, at any component; kPathNotFound where hostPath finds none.
  Error changePath(std::string_view dosPath, bool followLast, std::string& host) const;
  // The same for a name whose host path `file` hostPath has already given.
  Error changePathOf(std::string_view dosPath, const std::string& file, bool followLast,
                     std::string& host) const;
  Error lockHostFile(const std::string& hostFile, int& token);

  // Replacements under way, by handle.
  struct Replacement {
    std::string target;   // host file being replaced
    std::string pending;  // host file written, empty when rewriting in place
    std::uint32_t permissions = 0600;
    bool hadTarget = false;
    bool sharedByOtherNames = false;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    int lockToken = -1;
    int cleanupSlot = -1;
  };
  std::map<Handle, Replacement> replacements_;
  // Files this Dos created and holds for itself alone, while open: opening
  // one of them again is no sharing with another shell.
  std::vector<Handle> created_;
  bool createdHere(Handle fd) const;
  // Locks held: the host file's device and inode to the lock's descriptor
  // and how many holders it has.
  struct HeldLock {
    int fd = -1;
    int holders = 0;
  };
  std::map<std::pair<std::uint64_t, std::uint64_t>, HeldLock> locks_;

  std::map<char, std::string> drives_;
  std::map<char, std::string> realRoots_;  // drives_ with symbolic links resolved
  std::vector<std::string> hostEnvironment_;
  std::map<char, std::string> currentDirs_;  // per drive, DOS form without drive: "\MENUS"
  char currentDrive_ = 'C';
  std::string programHostPath_;
  std::string programDosName_;                        // empty: the host file's own name
  std::map<std::string, std::string> shownPrograms_;  // full DOS name to host file
  std::vector<std::string> environment_;
  std::string runProblem_;
  bool shortNames_ = false;
  // Every lookup may give a name its alias, and keeps the entries it read:
  // kept for the run, so mutable.
  mutable KnownDirectories known_;
};

// A file of fixed-size records, as the run-time's typed files: records are
// numbered from 0.
class RecordFile {
 public:
  RecordFile(Dos& dos, std::uint32_t recordSize) : dos_(dos), recordSize_(recordSize) {}
  // Nobody is left to hear of a failure here: writers close and check first.
  ~RecordFile() { BestEffort(close()); }
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Read and write; on a read-only medium, read only (writes then fail).
  Error openExisting(std::string_view path);
  // Read only: for a file that is only read, which opens also through another
  // user's symbolic link (only a change is refused there) and on a read-only
  // medium.
  Error openForReading(std::string_view path);
  Error createNew(std::string_view path);                 // create or truncate
  Error records(std::uint32_t& count);                    // whole records in the file
  Error read(std::uint32_t record, void* buffer);         // a short record is kReadFault
  Error write(std::uint32_t record, const void* buffer);  // a short write is kDiskFull
  Error flush();
  Error close();
  bool isOpen() const { return handle_ >= 0; }

 private:
  Dos& dos_;
  std::uint32_t recordSize_;
  Handle handle_ = -1;
};

// A lock on a file for the length of a scope; nothing when there is no file.
class FileLock {
 public:
  FileLock(Dos& dos, std::string_view path) : dos_(dos) {
    if (!Ok(dos.lockFile(path, token_))) token_ = -1;
  }
  ~FileLock() {
    if (token_ >= 0) dos_.unlockFile(token_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  Dos& dos_;
  int token_ = -1;
};

// The shell's files are opened with their attributes set to archive only, so
// that hidden and read-only files can be read and rewritten; this notes the
// attributes before and puts them back afterwards: when told, at the end of
// its scope, or when a signal ends the shell first. An archive-only file gets
// them back too: a save in between (an item file is left hidden) does not
// outlast the put-back. A file behind another user's link is left alone.
class KeptAttributes {
 public:
  KeptAttributes() = default;
  KeptAttributes(Dos& dos, std::string_view path) { keep(dos, path); }
  ~KeptAttributes() { putBack(); }
  KeptAttributes(const KeptAttributes&) = delete;
  KeptAttributes& operator=(const KeptAttributes&) = delete;

  // Notes the attributes of `path` and sets them to archive only; false when
  // no file has that name.
  bool keep(Dos& dos, std::string_view path);
  // Notes `attributes` as the ones to give `path` back (a file just created).
  bool keepAs(Dos& dos, std::string_view path, std::uint8_t attributes);
  // Puts the noted attributes back (once).
  void putBack();
  // The file stays as it is now.
  void forget();
  bool kept() const { return note_.found; }
  std::uint8_t noted() const { return note_.attributes; }

 private:
  // Also from the signal cleanup, when a signal ends the shell meanwhile.
  void armOnSignal();
  void disarmOnSignal();

  Dos* dos_ = nullptr;
  AttributeNote note_;
  int signalSlot_ = -1;
};

}  // namespace dos
