// Committing an open file the DOS way: duplicate the handle and close the
// duplicate, which makes the file's size and contents reach the file system
// (on a network drive the close sends them to the server) while it stays open.
#pragma once

#include "platform/dos/dos.hpp"

namespace dos {

// kInvalidHandle when the duplicate cannot be made.
Error CommitByDuplicate(Handle handle);

}  // namespace dos
