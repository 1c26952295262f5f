// The cipher of the swap file's image, and what the swap file then holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixtures.hpp"
#include "swap/swap_cipher.hpp"
#include "swap/swap_executor.hpp"

namespace fs = std::filesystem;

namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// The published ChaCha20 example: key 00 01 .. 1f, nonce 0, 0x4a000000, 0,
// first block 1.
SwapCipherKey CountingKey() {
  SwapCipherKey key{};
  for (int i = 0; i < 8; ++i) {
    key[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(
        (4 * i) | (4 * i + 1) << 8 | (4 * i + 2) << 16 | (4 * i + 3) << 24);
  }
  return key;
}
constexpr std::array<std::uint32_t, 3> kExampleNonce{0, 0x4a000000, 0};
const std::string kPlainText =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
    "sunscreen would be it.";
const std::string kCipherText =
    "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0bf91b65c5524733ab8f593dabcd"
    "62b3571639d624e65152ab8f530c359f0861d807ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf80681"
    "8ce91ab77937365af90bbf74a35be6b40b8eedf2785e42874d";

TEST(SwapCipher, EnciphersThePublishedExampleInOneGoOrBlockByBlock) {
  const auto* plain = reinterpret_cast<const std::uint8_t*>(kPlainText.data());
  std::vector<std::uint8_t> whole(kPlainText.size());
  ChaCha20Xor(CountingKey(), kExampleNonce, 1, plain, whole.data(), whole.size());
  EXPECT_EQ(Hex(whole.data(), whole.size()), kCipherText);

  // From a later block on, as the disk store does block by block.
  std::vector<std::uint8_t> pieces(kPlainText.size());
  ChaCha20Xor(CountingKey(), kExampleNonce, 1, plain, pieces.data(), 64);
  ChaCha20Xor(CountingKey(), kExampleNonce, 2, plain + 64, pieces.data() + 64, pieces.size() - 64);
  EXPECT_EQ(pieces, whole);

  // In place, twice: the bytes come back.
  ChaCha20Xor(CountingKey(), kExampleNonce, 1, whole.data(), whole.data(), whole.size());
  EXPECT_EQ(std::string(whole.begin(), whole.end()), kPlainText);
}

TEST(SwapCipher, KeysAreDrawnAfresh) {
  EXPECT_NE(NewSwapCipherKey(), NewSwapCipherKey());
}

// The current item, password and all, lives in the heap image. The child
// copies the swap file while it runs: the copy is the image's size and holds
// neither the password nor the image's bytes, and the next run's file differs
// again; the heap comes back as it was.
class SwapFileSecrecyTest : public ShellFixture {};

TEST_F(SwapFileSecrecyTest, TheSwapFileHoldsTheImageEnciphered) {
  const std::string password = "Secret-In-Image";
  shell->CurrentItem.Password.assign(password);
  auto* filler = machine->heap.allocateArray<std::uint8_t>(70000);
  ASSERT_NE(filler, nullptr);
  for (std::size_t i = 0; i < 70000; ++i) filler[i] = static_cast<std::uint8_t>(i % 251);
  const std::string image(reinterpret_cast<const char*>(machine->heap.base()),
                          machine->heap.usedBytes());
  ASSERT_NE(image.find(password), std::string::npos);

  XmsDetect(shell->machine, shell->swap);
  InitSwapExecutor(shell->machine, shell->swap);
  SetSwapPolicy(shell->swap, "DISK");
  writeHostFile("COPY", "#!/bin/sh\ncp \"$1\" \"$2\"\n");
  fs::permissions(hostFile("COPY"), fs::perms::owner_all);
  std::string copies[2];
  for (int run = 0; run < 2; ++run) {
    std::string copy = "copy" + std::to_string(run);
    ASSERT_EQ(RunSwapped(shell->machine, shell->swap, "D:\\COPY.EXE D:\\$$$MENU.ZL$ D:\\" + copy,
                         false, "$$$MENU.ZL$"),
              0);
    copies[run] = readHostFile(copy);
    EXPECT_EQ(copies[run].size(), image.size());
    EXPECT_EQ(copies[run].find(password), std::string::npos);
    // Not a single 64-byte stretch of the image is found as it was.
    for (std::size_t at = 0; at + 64 <= image.size(); at += 4096) {
      EXPECT_EQ(copies[run].find(image.substr(at, 64)), std::string::npos) << at;
    }
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(machine->heap.base()), machine->heap.usedBytes()),
        image);
  }
  EXPECT_NE(copies[0], copies[1]);
}

}  // namespace
