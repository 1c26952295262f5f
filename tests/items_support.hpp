// Helpers for the menu-item and run-loop tests: item records made field by
// field, the default configuration, item files on the test drive, and screen
// snapshots taken while the shell waits for a key.
#pragma once

#include <string>
#include <vector>

#include "config/config_record.hpp"
#include "items/menu_item.hpp"
#include "platform/dos/dos.hpp"
#include "platform/toolkit/widgets.hpp"
#include "startup/startup.hpp"
#include "support/fixtures.hpp"
#include "support/records.hpp"

// The configuration the shell starts with when it has no file.
inline ConfigRecord DefaultConfiguration() {
  ConfigRecord r{};
  r.FrameColour = 15;
  r.TextColour = 7;
  r.ScrollBarColour = 79;
  r.LeftMargin = 23;
  r.TopMargin = 3;
  r.ColumnCount = 3;
  r.FrameMenuWindow.assign("Y");
  return r;
}

class ItemsFixture : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    AddShellFinishKeys(machine->crt);
  }

  // An item file as the shell leaves it: the record, hidden.
  void putItem(const ItemFields& f) { putItemFile(f.title + ".ZLM", RecordBytes(MakeItem(f))); }
  void putItemFile(const std::string& name, const std::string& bytes,
                   std::uint8_t attributes = dos::attr::kHidden) {
    writeHostFile(name, bytes);
    // Hidden needs extended attributes; see attributesKept().
    dos::BestEffort(shell->dos.setAttributes("D:\\" + name, attributes));
  }
  std::uint8_t attributesOf(const std::string& name) {
    std::uint8_t a = 0xFF;
    // A file that is not there reads 0xFF.
    dos::BestEffort(shell->dos.getAttributes("D:\\" + name, a));
    return a;
  }
  // Whether the test drive keeps DOS attributes (extended attributes).
  bool attributesKept() {
    writeHostFile("PROBE.TMP", "x");
    // Whether it holds is the answer.
    dos::BestEffort(shell->dos.setAttributes("D:\\PROBE.TMP", dos::attr::kHidden));
    bool kept = attributesOf("PROBE.TMP") == dos::attr::kHidden;
    EXPECT_EQ(shell->dos.erase("D:\\PROBE.TMP"), dos::Error::kOk);
    return kept;
  }

  std::string screenText() const {
    std::string all;
    for (int r = 1; r <= kScreenRows; ++r) all += console.rowText(r) + "\n";
    return all;
  }
  // Records the whole screen when the script reaches this point.
  void snapshot(std::string& into) {
    console.pushAction([this, &into] { into = screenText(); });
  }
  static bool Has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
  }

  // Notes the screen when the script reaches this point: the boxes that
  // waited for a key are all in `screens` afterwards.
  void watch() {
    console.pushAction([this] { screens.push_back(screenText()); });
  }
  // A key for the shell, with the screen noted just before the shell takes it.
  void pushWatched(BiosKey key) {
    watch();
    console.pushKey(key);
  }
  void pushWatchedText(const std::string& text) {
    for (char c : text) pushWatched(keys::Char(static_cast<std::uint8_t>(c)));
  }
  // The maker's form filled for `title`, a host program VI.EXE, finished, and
  // no further item wanted.
  void pushNewItemKeys(const std::string& title) {
    pushWatchedText(title);
    pushWatched(keys::kEnter);
    pushWatchedText("vi");
    pushWatched(keys::kEnter);
    pushWatchedText("exe");
    pushWatched(keys::kCtrlEnter);
    pushWatched(keys::kEnter);
  }
  bool shown(const std::string& text) const {
    for (const std::string& s : screens) {
      if (Has(s, text)) return true;
    }
    return false;
  }
  // The keys the shell did not take; their notes run too.
  void drainKeys() {
    while (console.keyWaiting()) console.readKey();
  }

  std::vector<std::string> screens;  // noted by watch()
};
