// Command tails and command lines in host form: one tokenizer for every run's
// tail and the lines that a POSIX command processor is given. Everything the
// DOS side hands over as text reaches the host in its encoding (UTF-8), and
// DOS paths become host paths, CON, NUL, PRN and AUX devices in any directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.hpp"

namespace dos {

// A tail as a DOS program's run-time splits it: blanks separate words,
// double quotes group and are removed, and a word that starts with a drive
// letter and a colon becomes its host path. Every other byte is kept, in the
// host's encoding.
std::vector<std::string> TailArguments(const Dos& dos, std::string_view tail);

// What runs the programs a command line names beside host programs.
struct LinePrograms {
  // Reads a batch file that is a host script whose "#!" line names nothing.
  std::string batchShell;
  // The PC's words before a DOS program (zelmdos and its options): a DOS
  // program or DOS batch file anywhere in a line runs as
  // `PC --tail=TAIL -- FILE` within the host line, so the redirections,
  // pipes and separators around it are the host shell's.
  std::vector<std::string> pc;
};

// A command line for `sh -c`.
struct ShellLine {
  std::string text;
  // The DOS programs and DOS batch files in it, each run by the PC.
  int dosPrograms = 0;
  // When the line is one DOS program with its words and nothing else: its
  // host file and its tail as typed, for a run of its own.
  bool lone = false;
  std::string loneFile;
  std::string loneTail;
};

// A line with DOS meaning, for `sh -c`: every word as TailArguments gives it
// and quoted, so that no byte of it is shell syntax; only <, >, >> and |
// outside double quotes are redirections and pipes. The command word is
// looked for as DOS looks for programs; a host script named .BAT goes to its
// interpreter (BatchFileWords), a DOS program or batch file to the PC with
// its tail as typed. CON, NUL, PRN and AUX are devices in redirections.
ShellLine DosLineForShell(const Dos& dos, std::string_view line, const LinePrograms& programs);

// A host command line as the user typed it, in the host's encoding, with
// its DOS-path words in host form: quoted outside quotes, escaped for the
// quotes they stand in inside them. Command words are found as in
// DosLineForShell (after a separator, a reserved word or an assignment too);
// a DOS program's own words reach it as typed. A device name after a
// redirection is that device.
ShellLine HostLineForShell(const Dos& dos, std::string_view line, const LinePrograms& programs);

// The host words that run a batch file that is a host script: the
// interpreter (and its one argument) that its "#!" line names, or
// `batchShell` for a file without one, then the file.
std::vector<std::string> BatchFileWords(const std::string& file, const std::string& batchShell);

// Quoted for sh with single quotes.
std::string ShellQuote(std::string_view text);

}  // namespace dos
