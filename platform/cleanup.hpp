// What must be undone when the process is ended by a signal or a crash: the
// terminal is given back sane and registered files (swap files, temporary
// files) are removed. Safe to call from signal handlers' point of view: the
// handler only reads fixed storage filled here.
#pragma once

#include <string_view>

namespace cleanup {

// Registers a host file to remove on a fatal signal; returns a slot, or -1
// when the table is full.
int AddFile(std::string_view hostPath);
void RemoveFile(int slot);
// Removes every registered file now (used on a fatal exit path).
void RemoveAllFiles();

// Installs the handlers for SIGTERM, SIGHUP, SIGINT, SIGQUIT and the fatal
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). Idempotent.
void InstallSignalHandlers();
// The bytes written to the terminal's descriptor when the process dies while
// the terminal is in the shell's modes; empty when nothing needs undoing.
void SetTerminalRestore(int fd, std::string_view bytes, const void* termiosSaved);
void ClearTerminalRestore();

// True once after the terminal's size changed (SIGWINCH, only recorded).
bool TakeResize();
// While held, SIGINT and SIGQUIT are only noted: a child has the terminal and
// its Ctrl+C is meant for the child, not for the shell waiting for it. The
// child itself gets the default actions back when it starts its program.
void SetInterruptsHeld(bool held);

// Ends the process at once with the status, after the terminal is given back
// and registered files are removed (the unrecoverable failures).
[[noreturn]] void FatalExit(int status);

}  // namespace cleanup
