#include "swap/swap_cipher.hpp"

#include <bit>
#include <cstring>
#include <random>

namespace {

// Eight blocks of key stream are made side by side: the same operation on
// eight lanes, which the compiler turns into vector instructions.
constexpr int kLanes = 8;
using Lanes = std::uint32_t[kLanes];

inline void Add(Lanes& a, const Lanes& b) {
  for (int l = 0; l < kLanes; ++l) a[l] += b[l];
}
inline void XorRotate(Lanes& d, const Lanes& a, int bits) {
  for (int l = 0; l < kLanes; ++l) {
    std::uint32_t v = d[l] ^ a[l];
    d[l] = (v << bits) | (v >> (32 - bits));
  }
}
inline void QuarterRound(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
  Add(a, b);
  XorRotate(d, a, 16);
  Add(c, d);
  XorRotate(b, c, 12);
  Add(a, b);
  XorRotate(d, a, 8);
  Add(c, d);
  XorRotate(b, c, 7);
}

// kLanes blocks of key stream from block `counter` on, 64 bytes each, in order.
// Built for AVX2 too where the processor has it; the plain build is the fallback.
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
__attribute__((target_clones("avx2", "default")))
#endif
void KeyStreamBlocks(const SwapCipherKey& key, const std::array<std::uint32_t, 3>& nonce,
                     std::uint32_t counter, std::uint32_t (&out)[kLanes * 16]) {
  const std::uint32_t words[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, key[0], key[1],
                                   key[2],     key[3],     key[4],     key[5],     key[6], key[7],
                                   0,          nonce[0],   nonce[1],   nonce[2]};
  Lanes state[16];
  Lanes x[16];
  for (int i = 0; i < 16; ++i) {
    for (int l = 0; l < kLanes; ++l) state[i][l] = words[i];
  }
  for (int l = 0; l < kLanes; ++l) state[12][l] = counter + static_cast<std::uint32_t>(l);
  for (int i = 0; i < 16; ++i) {
    for (int l = 0; l < kLanes; ++l) x[i][l] = state[i][l];
  }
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
    for (int l = 0; l < kLanes; ++l) {
      std::uint32_t word = x[i][l] + state[i][l];
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
      out[l * 16 + i] = word;  // the block's bytes are its words, little-endian
    }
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
  std::uint32_t stream[kLanes * 16];
  constexpr std::size_t kStride = sizeof stream;
  std::uint32_t counter = firstBlock;
  for (std::size_t done = 0; done < count; done += kStride, counter += kLanes) {
    KeyStreamBlocks(key, nonce, counter, stream);
    std::size_t n = count - done < kStride ? count - done : kStride;
    const auto* pad = reinterpret_cast<const std::uint8_t*>(stream);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t a;
      std::uint64_t b;
      std::memcpy(&a, in + done + i, 8);
      std::memcpy(&b, pad + i, 8);
      a ^= b;
      std::memcpy(out + done + i, &a, 8);
    }
    for (; i < n; ++i) out[done + i] = in[done + i] ^ pad[i];
  }
}
