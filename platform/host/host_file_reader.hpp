// Host files read by chunks for a viewer: a regular file in place; a pipe, a
// FIFO or standard input copied into an unnamed private file as it arrives,
// so that what was read can be shown again without holding it in memory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.hpp"

// Opens `path` ("-" is standard input). A directory, a device or a terminal
// is refused, as is a file that cannot be opened; `error` then holds the
// reason in a few words. Opening a FIFO does not wait for its writer.
// `environment` gives TMPDIR for the copy of a pipe.
std::unique_ptr<ByteSource> OpenHostFileReader(const std::string& path,
                                               const std::vector<std::string>& environment,
                                               std::string& error);

// True when standard input is a terminal (the keys), false when it brings a
// text (`cmd | zavivoz`).
bool StandardInputIsTerminal();

// The process's environment as NAME=value strings.
std::vector<std::string> HostEnvironment();
