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

// A line with DOS meaning, for `sh -c`: every word as TailArguments gives it
// and quoted, so that no byte of it is shell syntax; only <, >, >> and |
// outside double quotes are redirections and pipes. The command word is
// looked for as DOS looks for programs; a batch file goes to its interpreter
// (BatchFileWords). CON, NUL, PRN and AUX are devices in redirections.
std::string DosLineForShell(const Dos& dos, std::string_view line, const std::string& batchShell);

// A host command line as the user typed it, in the host's encoding, with
// its DOS-path words in host form: quoted outside quotes, escaped for the
// quotes they stand in inside them. The command word is found as in
// DosLineForShell; a device name after a redirection is that device.
std::string HostLineForShell(const Dos& dos, std::string_view line, const std::string& batchShell);

// The host words that run a batch file that is a host script: the
// interpreter (and its one argument) that its "#!" line names, or
// `batchShell` for a file without one, then the file.
std::vector<std::string> BatchFileWords(const std::string& file, const std::string& batchShell);

// Quoted for sh with single quotes.
std::string ShellQuote(std::string_view text);

}  // namespace dos
