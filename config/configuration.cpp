#include "config/configuration.hpp"

#include "mainmenu/framed_window.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/typed_record_file.hpp"
#include "platform/toolkit/widgets.hpp"
#include "screen/boxes.hpp"
#include "screen/colours.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"

namespace {

constexpr std::uint32_t kRecordSize = sizeof(ConfigRecord);

// HomePrefix is never empty after start-up; the search is there for a shell
// that has no home yet. `bareWhenMissing` gives the editor's fallback.
std::string ConfigPath(Shell& shell, bool bareWhenMissing) {
  std::string path =
      shell.HomePrefix.empty() ? std::string(kConfigFileName) : shell.HomePrefix + kConfigFileName;
  if (shell.HomePrefix.empty()) {
    std::string found;
    if (LocateProgram(shell.dos, kConfigFileName, found) || bareWhenMissing) path = found;
  }
  return path;
}

void ApplyRecord(Shell& shell) {
  ConfigRecord& r = shell.configRecord;
  shell.ListColumns = r.ColumnCount;
  shell.colours.ItemListColours = {r.TextColour,
                                   r.FrameMenuWindow == "N" ? std::uint8_t{0} : r.FrameColour,
                                   shell.colours.HighlightAttr,
                                   r.ScrollBarColour,
                                   14,
                                   112};
  shell.ListLeft = r.LeftMargin;
  if (r.TopMargin < 2) r.TopMargin = 2;
  shell.ListTop = r.TopMargin;
}

void FillDefaults(Shell& shell) {
  ConfigRecord& r = shell.configRecord;
  bool mono = IsMonochrome(shell);
  r.FrameColour = mono ? 48 : 15;
  r.TextColour = mono ? 112 : 7;
  r.ScrollBarColour = mono ? 14 : 79;
  r.LeftMargin = 23;
  r.TopMargin = 3;
  r.ColumnCount = 3;
  r.FrameMenuWindow.assign("Y");
}

void WriteColourTable(Shell& shell) {
  Crt& crt = shell.crt;
  crt.fastWrite(" SOME COLOUR CODES ", 1, 30, shell.colours.HighlightAttr);
  crt.fastWrite(" BLACK = 0;    WHITE = 15;     YELLOW = 14;     LIGHT CYAN = 11", 3, 5, 112);
  crt.fastWrite(" BLACK ON WHITE   = 112;  BLACK ON CYAN  = 48;  RED   = 4", 5, 5, 112);
  crt.fastWrite(" WHITE ON BROWN   = 111;  WHITE ON RED   = 79;  GRAY  = 7", 6, 5, 112);
  crt.fastWrite(" WHITE ON PURPLE  = 95;   WHITE ON BLUE  = 31;  BLUE  = 1", 7, 5, 112);
  crt.fastWrite(" YELLOW ON BROWN  = 110;  YELLOW ON BLUE = 30;  CYAN ON BLUE = 27 ", 8, 5, 112);
}

void WriteRangeHints(Shell& shell) {
  std::uint8_t a = shell.colours.HighlightAttr;
  for (int row : {15, 16, 17}) shell.crt.fastWrite("<-- Values = 0 to 255 ", row, 48, a);
  shell.crt.fastWrite("<-- Values = 1 to 40 ", 18, 48, a);
  shell.crt.fastWrite("<-- Values = 2 to 15 ", 19, 48, a);
  shell.crt.fastWrite("<-- Values = 1 to 6 ", 20, 48, a);
  shell.crt.fastWrite("<-- Values = Y or N ", 21, 48, a);
}

// Runs the form until it is finished or abandoned; true when finished.
bool EditForm(Shell& shell) {
  ConfigRecord& r = shell.configRecord;
  EntryScreen form(shell.crt);
  form.setAttrs(EntryAttrs{14, 112, 32, 11});
  form.setMouse(true);
  form.addNumber("         Frame Colour ", 15, 19, "999", 15, 42, r.FrameColour, 0, 255);
  form.addNumber("          Text Colour ", 16, 19, "999", 16, 42, r.TextColour, 0, 255);
  form.addNumber("    Scroll Bar Colour ", 17, 19, "999", 17, 42, r.ScrollBarColour, 0, 255);
  form.addNumber("          Left Margin ", 18, 19, "999", 18, 42, r.LeftMargin, 1, 40);
  form.addNumber("           Top Margin ", 19, 19, "999", 19, 42, r.TopMargin, 2, 15);
  form.addNumber("    Number of Columns ", 20, 19, "999", 20, 42, r.ColumnCount, 1, 6);
  form.addText("   Frame Menu Window? ", 21, 19, "!", 21, 42, PStringRef(r.FrameMenuWindow));
  for (;;) {
    EntryExit exit = form.edit();
    if (exit == EntryExit::kFinish) return true;
    if (exit == EntryExit::kAbandon) return false;
  }
}

// Writes the record to a file beside the configuration and puts that file in
// its place only once it is wholly on the disk: a full disk or a failing write
// leaves the configuration that was there.
dos::Error SaveRecord(Shell& shell, const std::string& path) {
  dos::Dos& d = shell.dos;
  dos::Handle file = -1;
  if (dos::Error began = d.beginReplace(path, kPendingConfigFile, file); !dos::Ok(began)) {
    return began;
  }
  std::uint32_t done = 0;
  if (!dos::Ok(d.write(file, &shell.configRecord, kRecordSize, done)) || done != kRecordSize) {
    d.abandonReplace(file);
    return dos::Error::kWriteFault;
  }
  return d.commitReplace(file);
}

}  // namespace

void LoadConfiguration(Shell& shell) {
  std::uint8_t h = shell.colours.HighlightAttr;
  shell.colours.LinkListColours = {7, 15, h, h, 7, 112};
  std::string path = ConfigPath(shell, false);
  if (!FileExists(shell.dos, path)) {
    std::string found;
    if (!LocateProgram(shell.dos, path, found)) return;
    path = found;
  }
  dos::KeptAttributes attributes(shell.dos, path);

  dos::TypedRecordFile<ConfigRecord> file(shell.dos);
  if (!dos::Ok(file.openForReading(path))) return;
  std::uint32_t count = 0;
  ConfigRecord record{};
  if (!dos::Ok(file.records(count)) || count == 0 || !dos::Ok(file.read(0, &record))) return;
  dos::BestEffort(file.close());  // read only: the record is in memory
  shell.configRecord = record;
  ApplyRecord(shell);
}

void ConfigurationEditor(Shell& shell) {
  Crt& crt = shell.crt;
  dos::Dos& d = shell.dos;
  PaintDesktop(shell);
  std::string path = ConfigPath(shell, true);
  dos::KeptAttributes attributes(d, path);

  std::uint32_t count = 0;
  {
    dos::TypedRecordFile<ConfigRecord> file(d);
    // Only read here: the save puts a new file in its place.
    dos::Error opened = file.openForReading(path);
    if (opened == dos::Error::kFileNotFound) {
      if (!dos::Ok(file.createNew(path))) {
        MessageBox(shell, " ERROR ", " Error Encountered Writing to Disk ");
        return;
      }
      // A file the editor made ends with no attributes set.
      attributes.keepAs(d, path, 0);
    } else if (!dos::Ok(opened)) {
      MessageBox(shell, " ERROR ",
                 std::string(" Error Encountered Opening ") + kConfigFileName + " ");
      return;
    }
    if (!dos::Ok(file.records(count)) ||
        (count > 0 && !dos::Ok(file.read(0, &shell.configRecord)))) {
      MessageBox(shell, " ERROR ",
                 std::string(" Error Encountered Reading ") + kConfigFileName + " ");
      return;
    }
  }

  WriteColourTable(shell);
  FramedWindowScope window(shell, 12, 11, 71, 23, " ZELMMENU CONFIGURATION ",
                           shell.colours.HighlightAttr, 7, 1);
  crt.textColor(14);
  crt.clearWindow();
  crt.writeLine();
  crt.write(" ** Press CTRL ENTER or F2 to FINISH.");
  crt.writeLine(" ESC to ABANDON ** ");
  if (count == 0) {
    shell.configRecord = ConfigRecord{};
    FillDefaults(shell);
  }
  WriteRangeHints(shell);

  bool finished = EditForm(shell);
  if (!finished) {
    window.close();
    crt.clearWindow();
    return;
  }
  dos::Error saved = SaveRecord(shell, path);
  if (saved == dos::Error::kSharingViolation) {
    MessageBox(shell, " Error ", PendingNameTakenMessage(kPendingConfigFile));
    return;
  }
  if (!dos::Ok(saved)) {
    MessageBox(shell, " Error ", " Error Encountered Writing to Disk! ");
    return;
  }
  attributes.putBack();
  window.close();
  crt.clearWindow();
  LoadConfiguration(shell);
}

void ChangeConfiguration(Shell& shell) {
  CloseFramedWindow(shell);
  shell.crt.fullScreen();
  PaintDesktop(shell);
  HeapMarkScope mark(shell.heap);
  ConfigurationEditor(shell);
}
