// The environment a DOS program starts with: the command processor, the
// search path and the prompt in DOS form, then the variables it is given.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/dos.hpp"

namespace dospc {

// COMSPEC, PATH and PROMPT of the DOS view, in that order (PROMPT $P$G when
// it has none), and nothing else of the host's; then each of `given` (NAME=VALUE, the name
// in upper case) in order: it replaces the variable of its name where that
// stands, or comes after the others, and an empty VALUE takes it out, as
// DOS's SET does.
std::vector<std::string> ProgramEnvironment(const dos::Dos& dos,
                                            const std::vector<std::string>& given);

}  // namespace dospc
