// What must be undone when the process is ended by a signal or a crash: the
// terminal is given back sane, registered files (swap files, temporary
// files) are removed and files whose attributes the shell has set aside get
// them back. Safe to call from signal handlers' point of view: the
// handler only reads fixed storage filled here.
#pragma once

#include <string_view>

namespace cleanup {

// Registers a host file to remove on a fatal signal; returns a slot, or -1
// when the table is full. A registered directory is removed after the files,
// when they have left it empty.
int AddFile(std::string_view hostPath);
void RemoveFile(int slot);
// Removes every registered file now (used on a fatal exit path).
void RemoveAllFiles();

// Registers what a file's attributes are to be put back to when a signal
// ends the shell while it has them changed (a file opened with its
// attributes set aside, a form open on it): its permission bits, and the
// text of the extended attribute `attributeName`. With `onlyIfPresent` the
// extended attribute is written only where the file has one by then (a file
// that never had one is not given one). Returns a slot, or -1 when the table
// is full or the path too long.
int AddAttributeRestore(std::string_view hostPath, unsigned permissions,
                        std::string_view attributeName, std::string_view attributeText,
                        bool onlyIfPresent);
void RemoveAttributeRestore(int slot);

// Holds the ending signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) while it lives,
// so that a file made and then registered above cannot be left behind by a
// signal that comes between the two; a held signal acts when it ends. Holds
// nest.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// A temporary file registered for as long as this lives; an empty path (no
// host name known) registers nothing.
class RemoveOnSignal {
 public:
  explicit RemoveOnSignal(std::string_view hostPath) : slot_(AddFile(hostPath)) {}
  ~RemoveOnSignal() { RemoveFile(slot_); }
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

 private:
  int slot_;
};

// Installs the handlers for SIGTERM, SIGHUP, SIGINT, SIGQUIT, the fatal
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and the stop (SIGTSTP).
// Idempotent.
void InstallSignalHandlers();
// The bytes written to the terminal's descriptor when the process dies while
// the terminal is in the shell's modes; empty when nothing needs undoing.
void SetTerminalRestore(int fd, std::string_view bytes, const void* termiosSaved);
void ClearTerminalRestore();
// The bytes and settings that take the terminal again after a stop
// (SIGTSTP, then SIGCONT). A stop while the terminal is in the shell's modes
// gives it back as the restore above does, and once continued, these take it
// again and TakeResize() reports true, so that the whole screen is drawn.
void SetTerminalReenter(std::string_view bytes, const void* termiosRaw);

// The process id of the program that the shell runs and waits for, or 0; it
// leads a process group of its own. A SIGTERM or SIGHUP that ends the shell
// meanwhile is passed on to that whole group, a SIGTSTP too, and the
// shell waits a moment for it to end, so that it does not go on alone with
// the terminal after the shell has gone.
void SetChild(int pid);

// Stops the process as a job, as Ctrl+Z does to a program in cooked mode:
// the terminal is given back first and taken again once the job goes on
// (then TakeResize() reports true, so the whole screen is drawn). Nothing
// happens when stops are ignored.
void StopAsJob();

// True once after the terminal's size changed (SIGWINCH, only recorded).
bool TakeResize();
// While held, SIGINT and SIGQUIT are only noted: a child has the terminal and
// its Ctrl+C is meant for the child, not for the shell waiting for it. The
// child itself gets the default actions back when it starts its program.
void SetInterruptsHeld(bool held);

// A line for standard error once the shell has ended and the terminal is
// back (on the screen it would be gone with the shell's screen): a newline is
// added; lines past the fixed storage are dropped. The line is the shell's
// text, in code page 437; it is written in UTF-8.
void AddEndNote(std::string_view dosLine);
// Writes the lines noted so far to standard error, once. The normal end, a
// fatal exit and an ending signal each write them after the terminal is back.
void WriteEndNotes();

// Ends the process at once with the status, after the terminal is given back
// and registered files are removed (the unrecoverable failures).
[[noreturn]] void FatalExit(int status);

}  // namespace cleanup
