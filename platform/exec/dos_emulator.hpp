// DOS programs on the host: which files are DOS executables, and the pieces
// of a run in the DOS emulator (its configuration text and its command).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos {

// A program file that the host cannot run but DOS can: a .EXE, .COM or .BAT
// file that is an MZ (or ZM) executable, or, for .COM and .BAT, any file
// without an ELF header or a "#!" line.
bool IsDosProgramFile(const std::string& hostFile);

namespace emulator {

// What the emulator's own DOS does when it starts: every drive mounted under
// its letter, each drive's current directory, the current drive, the program
// with its tail (a batch file called, so that control comes back), and the
// emulator's end.
struct StartUp {
  std::map<char, std::string> drives;       // letter to host directory
  std::map<char, std::string> directories;  // letter to "\DIR" (no drive)
  char currentDrive = 'C';
  std::string program;  // full DOS name
  std::string tail;     // as the item holds it
  // The drive of the tail loader's directory, for a program that is not a
  // batch file: the loader starts it with the tail byte for byte, where the
  // emulator's own command line would apply < > and | in it. 0: none.
  char loaderDrive = 0;
  std::string loaderImage;  // host name of the CD image with TAILLOAD.COM and RUN.DAT
};
// A tail as a command processor passes it to a program: up to a carriage
// return, with the blank after the program's name unless it starts with a
// blank or a switch.
std::string CommandTail(std::string_view tail);

// The loader's data file: the program's full DOS name (ASCIIZ), then the tail
// as a PSP holds it (a count of up to 126 bytes, the bytes, a carriage return).
std::string TailLoaderData(std::string_view program, std::string_view tail);
// The drive letter the loader's directory gets: the last one, below the
// emulator's own Z:, that no drive uses; 0 when there is none.
char LoaderDrive(const std::map<char, std::string>& drives);
// A CD image (ISO 9660) holding `files` (8.3 names in upper case, and their
// bytes), for the emulator to mount as the loader's drive.
std::string LoaderImage(std::vector<std::pair<std::string, std::string>> files);
std::string ConfigurationText(const StartUp& startUp);

// The emulator's host file: an absolute path as given, or a name found along
// the host PATH; nothing when there is none.
std::optional<std::string> FindProgram(const std::string& name, const std::string& hostPath);

// The user's own configuration of the emulator, read before the shell's:
// DOSBox's usual one in ~/.dosbox (the newest by name); empty when none.
std::string UsualUserConfiguration(const std::string& home);

// The built-in PC's program: zelmdos beside the shell's own program file,
// else along the host PATH; nothing when there is none.
std::optional<std::string> FindBuiltinPc(const std::string& shellProgram,
                                         const std::string& hostPath);

// A command tail as the PC is given it on its command line: up to a carriage
// return, with the blank a command processor puts after the program's name,
// in the host's encoding.
std::string PcTail(std::string_view tail);

// Where the emulator's messages go, so that they do not cover the screen
// after its run (the pause prompt): dosbox.log in $XDG_STATE_HOME/zelmmenu
// (default ~/.local/state/zelmmenu), made when missing; /dev/null when no
// such regular file of the user's can be had.
std::string EmulatorLogFile(const std::vector<std::string>& environment);

// The emulator's command run with its messages in `logFile`: all its output,
// or only its errors when it draws in the terminal (SDL_VIDEODRIVER=caca).
std::vector<std::string> LoggedCommand(const std::vector<std::string>& argv,
                                       const std::string& logFile, bool drawsInTerminal);

// A directory below a drive's host root as DOSBox names it: each host name
// that is no 8.3 name by its rules (a base over 8 or an extension over 3
// characters, a blank, a leading dot) is its short alias, the first letters
// and "~N", numbered in the order the host directory lists its entries, as
// DOSBox numbers them. `hostRoot` is the drive's root, `relative` the host
// names below it ("home/ann/.local"); the result is "\HOME\ANN\LOCAL~1".
std::string DosboxDirectory(const std::string& hostRoot, std::string_view relative);

// A host environment's value; empty when not set.
std::string EnvValue(const std::vector<std::string>& environment, std::string_view name);

// Whether the emulator has somewhere to draw its screen: an X or Wayland
// display, or a video driver the user chose (for example "caca", which draws
// in the terminal, or "dummy").
bool HasDisplay(const std::vector<std::string>& environment);

}  // namespace emulator
}  // namespace dos
