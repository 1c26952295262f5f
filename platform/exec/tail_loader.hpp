// The small DOS program that starts a program in the DOS emulator with its
// command tail byte for byte (programs/tail_loader.asm), carried inside the
// shell: its bytes.
#pragma once

#include <string_view>

std::string_view DosTailLoader();
