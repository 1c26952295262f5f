// Link records and link files for the linked-item tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "links/link_item.hpp"
#include "platform/toolkit/widgets.hpp"
#include "support/fixtures.hpp"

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

// The record as a deletion blanks it: every length 0, the other bytes kept.
inline LinkItem Blanked(LinkItem item) {
  item.DocumentName.length = 0;
  item.ProgramFileName.length = 0;
  item.DocumentDirectory.length = 0;
  item.ProgramDirectory.length = 0;
  item.ProgramParameters.length = 0;
  item.LinkPassword.length = 0;
  item.ProgramFullName.length = 0;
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

class LinkFixture : public ShellFixture {
 protected:
  // F2 and Alt S finish every entry screen, as start-up sets them.
  void SetUp() override {
    ShellFixture::SetUp();
    savedFinishKeys_ = machine->crt.entryFinishKeys;
    machine->crt.entryFinishKeys = {keys::kF2, keys::kAltS};
  }
  void TearDown() override {
    machine->crt.entryFinishKeys = savedFinishKeys_;
    ShellFixture::TearDown();
  }

  static constexpr const char* kLinkHost = "ZELMLINK.DBF";
  static constexpr const char* kLinkDos = "D:\\ZELMLINK.DBF";

  void writeLinks(const std::vector<LinkItem>& items, const std::string& tail = "") {
    writeHostFile(kLinkHost, Bytes(items) + tail);
  }
  std::string linkBytes() const { return readHostFile(kLinkHost); }
  // Record n (from 1) of the link file on the disk.
  std::string linkRecord(int n) const { return linkBytes().substr((n - 1) * 233, 233); }

 private:
  std::vector<BiosKey> savedFinishKeys_;
};
