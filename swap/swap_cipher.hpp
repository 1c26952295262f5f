// The swap file's image is enciphered: it holds the shell's records, the
// current item's password among them, and a file outlives its deletion on
// the disk. ChaCha20, with a key drawn afresh for every run and kept only in
// the executor's memory, which is not swapped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using SwapCipherKey = std::array<std::uint32_t, 8>;

inline constexpr std::size_t kSwapCipherBlockBytes = 64;

// A key from the host's random source.
SwapCipherKey NewSwapCipherKey();

// XORs `count` bytes with the key stream for the nonce, starting at block
// `firstBlock` (the byte offset divided by 64): once enciphers, twice gives
// the bytes back. `in` and `out` may be the same.
void ChaCha20Xor(const SwapCipherKey& key, const std::array<std::uint32_t, 3>& nonce,
                 std::uint32_t firstBlock, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t count);
