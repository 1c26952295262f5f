#include "dospc/dos/program_image.hpp"

#include <cstring>

#include "platform/ascii.hpp"

namespace dospc {

namespace {

bool EndsWith(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (UpperAscii(name[name.size() - suffix.size() + i]) != suffix[i]) return false;
  }
  return true;
}

bool StartsWith(const std::vector<std::uint8_t>& file, std::string_view magic) {
  return file.size() >= magic.size() && std::memcmp(file.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

ImageKind ClassifyImage(const std::vector<std::uint8_t>& file, std::string_view dosName) {
  if (StartsWith(file, "MZ") || StartsWith(file, "ZM")) return ImageKind::kExe;
  if (!EndsWith(dosName, ".COM")) return ImageKind::kNotDos;
  if (StartsWith(file,
                 "\x7F"
                 "ELF") ||
      StartsWith(file, "#!"))
    return ImageKind::kNotDos;
  return ImageKind::kCom;
}

std::string CheckExe(const std::vector<std::uint8_t>& file, ExeLayout& layout) {
  if (file.size() < sizeof(MzHeader)) return "its header is cut short";
  MzHeader& h = layout.header;
  std::memcpy(&h, file.data(), sizeof h);
  std::uint32_t headerBytes = static_cast<std::uint32_t>(h.headerParagraphs) * 16;
  if (headerBytes < sizeof(MzHeader) || headerBytes > file.size()) {
    return "its header gives a size the file does not have";
  }
  if (h.lastPageBytes > 512 || h.pages == 0) return "its header gives no valid image size";
  std::uint32_t total = static_cast<std::uint32_t>(h.pages) * 512;
  if (h.lastPageBytes != 0) total -= 512 - h.lastPageBytes;
  if (total < headerBytes) return "its header is larger than its image";
  // DOS loads what the file holds when the header claims more.
  std::uint32_t inFile = static_cast<std::uint32_t>(file.size());
  if (total > inFile) total = inFile;
  std::uint32_t table = static_cast<std::uint32_t>(h.relocations) * 4;
  if (h.relocationOffset + table > inFile) return "its relocation table lies outside the file";
  layout.imageOffset = headerBytes;
  layout.imageSize = total - headerBytes;
  layout.imageParagraphs = (layout.imageSize + 15) / 16;
  if (layout.imageParagraphs == 0) return "it holds no program";
  return {};
}

}  // namespace dospc
