// A DOS program file before it is loaded: what kind it is, and for an MZ
// file the header checked against the file, so that a damaged or hostile
// header ends in a message, never in a read or write outside the image.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dospc {

static_assert(std::endian::native == std::endian::little);
// The MZ header as it lies at the start of the file.
struct MzHeader {
  std::uint16_t signature;      // "MZ" (or "ZM")
  std::uint16_t lastPageBytes;  // bytes used in the last 512-byte page; 0 = all
  std::uint16_t pages;          // 512-byte pages of the file's image, header included
  std::uint16_t relocations;    // entries in the relocation table
  std::uint16_t headerParagraphs;
  std::uint16_t minAlloc;  // paragraphs needed beyond the image
  std::uint16_t maxAlloc;  // paragraphs wanted beyond the image
  std::uint16_t ss, sp;    // the stack, SS relative to the image
  std::uint16_t checksum;
  std::uint16_t ip, cs;  // the entry point, CS relative to the image
  std::uint16_t relocationOffset;
  std::uint16_t overlay;
};
static_assert(sizeof(MzHeader) == 28);

enum class ImageKind : std::uint8_t { kCom, kExe, kNotDos };

// An MZ file's parts, each checked to lie inside the file.
struct ExeLayout {
  MzHeader header{};
  std::uint32_t imageOffset = 0;  // where the load module starts in the file
  std::uint32_t imageSize = 0;    // bytes of the load module
  std::uint32_t imageParagraphs = 0;
};

// The largest .COM image: a 64 KB segment less the PSP and a word of stack.
constexpr std::uint32_t kLargestCom = 0xFF00;

// MZ by its signature; a .COM by its name unless it is a host program (an
// ELF file or a script); anything else is no DOS program.
ImageKind ClassifyImage(const std::vector<std::uint8_t>& file, std::string_view dosName);
// Empty when the header fits the file; otherwise what is wrong with it.
std::string CheckExe(const std::vector<std::uint8_t>& file, ExeLayout& layout);

}  // namespace dospc
