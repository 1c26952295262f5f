#include "swap/swap_cipher.hpp"

#include <random>

namespace {

std::uint32_t RotateLeft(std::uint32_t v, int bits) {
  return (v << bits) | (v >> (32 - bits));
}

void QuarterRound(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
  a += b;
  d = RotateLeft(d ^ a, 16);
  c += d;
  b = RotateLeft(b ^ c, 12);
  a += b;
  d = RotateLeft(d ^ a, 8);
  c += d;
  b = RotateLeft(b ^ c, 7);
}

// One 64-byte block of key stream.
void KeyStreamBlock(const SwapCipherKey& key, const std::array<std::uint32_t, 3>& nonce,
                    std::uint32_t counter, std::uint8_t (&out)[kSwapCipherBlockBytes]) {
  const std::uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, key[0], key[1],
                                   key[2],     key[3],     key[4],     key[5],     key[6], key[7],
                                   counter,    nonce[0],   nonce[1],   nonce[2]};
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = state[i];
  for (int round = 0; round < 10; ++round) {
    QuarterRound(x[0], x[4], x[8], x[12]);
    QuarterRound(x[1], x[5], x[9], x[13]);
    QuarterRound(x[2], x[6], x[10], x[14]);
    QuarterRound(x[3], x[7], x[11], x[15]);
    QuarterRound(x[0], x[5], x[10], x[15]);
    QuarterRound(x[1], x[6], x[11], x[12]);
    QuarterRound(x[2], x[7], x[8], x[13]);
    QuarterRound(x[3], x[4], x[9], x[14]);
  }
  for (int i = 0; i < 16; ++i) {
    std::uint32_t word = x[i] + state[i];
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
}

}  // namespace

SwapCipherKey NewSwapCipherKey() {
  std::random_device source;
  SwapCipherKey key{};
  for (std::uint32_t& word : key) word = source();
  return key;
}

void ChaCha20Xor(const SwapCipherKey& key, const std::array<std::uint32_t, 3>& nonce,
                 std::uint32_t firstBlock, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t count) {
  std::uint8_t stream[kSwapCipherBlockBytes];
  std::uint32_t counter = firstBlock;
  for (std::size_t done = 0; done < count; done += kSwapCipherBlockBytes, ++counter) {
    KeyStreamBlock(key, nonce, counter, stream);
    std::size_t n = count - done < kSwapCipherBlockBytes ? count - done : kSwapCipherBlockBytes;
    for (std::size_t i = 0; i < n; ++i) out[done + i] = in[done + i] ^ stream[i];
  }
}
