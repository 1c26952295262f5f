// Record bytes for the tests: menu items and link records made field by
// field, their file bytes, and a link record as a deletion leaves it. That
// last one is built from the link file's layout (kLinkFieldOffsets, which
// record_layout_tests.cpp checks the struct against), not from the deleter's
// own code, so a deleter that blanks the wrong bytes shows.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "items/menu_item.hpp"
#include "links/link_item.hpp"

struct ItemFields {
  std::string title;
  std::string programName;
  std::string extension = "EXE";
  std::string path;
  std::string parameters;
  std::string pause;
  std::string password;
};

inline MenuItem MakeItem(const ItemFields& f) {
  MenuItem item{};
  item.Title.assign(f.title);
  item.ProgramName.assign(f.programName);
  item.Extension.assign(f.extension);
  item.ProgramFile.assign(f.programName + "." + f.extension);
  item.ProgramPath.assign(f.path);
  item.Parameters.assign(f.parameters);
  item.PauseOnReturn.assign(f.pause);
  item.Password.assign(f.password);
  return item;
}

inline std::string RecordBytes(const MenuItem& item) {
  std::string bytes(sizeof(MenuItem), '\0');
  std::memcpy(bytes.data(), &item, sizeof(MenuItem));
  return bytes;
}

// An item file's bytes as a record; short files leave the rest zero.
inline MenuItem ParseItem(const std::string& bytes) {
  MenuItem item{};
  std::memcpy(static_cast<void*>(&item), bytes.data(), std::min(bytes.size(), sizeof item));
  return item;
}

// The link file's layout: a record's size and where each of its eight
// fields' length bytes lies (document name, program file name, document
// directory, program directory, parameters, password, program full name,
// space after parameter).
inline constexpr std::size_t kLinkLayoutSize = 233;
inline constexpr std::array<std::size_t, 8> kLinkFieldOffsets{0, 13, 26, 67, 108, 134, 150, 231};

// A record made by the maker: zero bytes past every length.
inline LinkItem MakeLink(const std::string& document, const std::string& program) {
  LinkItem item{};
  item.DocumentName.assign(document);
  item.ProgramFileName.assign(program);
  return item;
}

// A record whose name fields are set, with a recognisable fill past them.
inline LinkItem NamedLink(const std::string& document, const std::string& program = "WP.EXE") {
  LinkItem item{};
  std::memset(static_cast<void*>(&item), 'z', sizeof item);
  item.DocumentName.assign(document);
  item.ProgramFileName.assign(program);
  item.DocumentDirectory.length = 0;
  item.ProgramDirectory.length = 0;
  item.ProgramParameters.length = 0;
  item.LinkPassword.length = 0;
  item.ProgramFullName.assign("D:\\" + program);
  item.SpaceAfterParameter.length = 0;
  return item;
}

inline std::string Bytes(const LinkItem& item) {
  return std::string(reinterpret_cast<const char*>(&item), sizeof item);
}

inline std::string Bytes(const std::vector<LinkItem>& items) {
  std::string out;
  for (const LinkItem& item : items) out += Bytes(item);
  return out;
}

// A link record's bytes as a deletion leaves them: every field's length byte
// 0, the password field (the sixth) zero throughout, every other byte as it
// was.
inline std::string BlankedLinkBytes(std::string bytes) {
  for (std::size_t offset : kLinkFieldOffsets) {
    if (offset < bytes.size()) bytes[offset] = '\0';
  }
  for (std::size_t at = kLinkFieldOffsets[5]; at < kLinkFieldOffsets[6] && at < bytes.size();
       ++at) {
    bytes[at] = '\0';
  }
  return bytes;
}

inline LinkItem Blanked(const LinkItem& item) {
  std::string bytes = BlankedLinkBytes(Bytes(item));
  LinkItem blanked{};
  std::memcpy(static_cast<void*>(&blanked), bytes.data(), sizeof blanked);
  return blanked;
}
