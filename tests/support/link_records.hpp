// Link files for the linked-item tests; the records come from records.hpp.
#pragma once

#include <string>
#include <vector>

#include "links/link_item.hpp"
#include "platform/toolkit/widgets.hpp"
#include "startup/startup.hpp"
#include "support/fixtures.hpp"
#include "support/records.hpp"

class LinkFixture : public ShellFixture {
 protected:
  // F2 and Alt S finish every entry screen, as start-up sets them.
  void SetUp() override {
    ShellFixture::SetUp();
    AddShellFinishKeys(machine->crt);
  }

  static constexpr const char* kLinkHost = "ZELMLINK.DBF";
  static constexpr const char* kLinkDos = "D:\\ZELMLINK.DBF";

  void writeLinks(const std::vector<LinkItem>& items, const std::string& tail = "") {
    writeHostFile(kLinkHost, Bytes(items) + tail);
  }
  std::string linkBytes() const { return readHostFile(kLinkHost); }
  // Record n (from 1) of the link file on the disk.
  std::string linkRecord(int n) const {
    return linkBytes().substr((n - 1) * kLinkLayoutSize, kLinkLayoutSize);
  }
};
