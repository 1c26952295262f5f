// The DOS layer's rules that running a program applies too: a DOS name in the
// host's encoding, where DOS looks for a program, and a host error's DOS code.
// The rest of the layer's helpers stay private to it (dos_internal.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.hpp"

namespace dos {

// The host name (UTF-8) for a DOS name (code page 437).
std::string HostFormOfDosName(std::string_view dosName);

// Where DOS looks for a program named `name`: the name as given, then, for a
// name without a drive or directory, each directory of the DOS PATH.
std::vector<std::string> ProgramSearchPlaces(const Dos& dos, std::string_view name);

// The DOS code for a host error number; `otherwise` for the ones without a
// closer meaning.
Error FromErrno(int error, Error otherwise);

}  // namespace dos
