#include <gtest/gtest.h>

#include <filesystem>

#include "platform/machine/machine.hpp"

namespace {

TEST(MachineSettings, DefaultsWithoutSettings) {
  MachineSettings s;
  std::string error = "stale";
  ASSERT_TRUE(ReadMachineSettings({"PATH=/bin", "HOME=/root"}, s, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.drives, (std::map<char, std::string>{{'C', "/"}}));
  EXPECT_FALSE(s.adapterSet);
  EXPECT_EQ(s.heapKb, 512u);
  EXPECT_EQ(s.emsKb, 4096u);
  EXPECT_EQ(s.xmsKb, 16384u);
}

TEST(MachineSettings, UsableValuesAreTaken) {
  std::string tmp = std::filesystem::temp_directory_path().string();
  std::string real = std::filesystem::canonical(tmp).string();
  MachineSettings s;
  std::string error;
  ASSERT_TRUE(ReadMachineSettings(
      {"ZELM_DRIVE_D=" + tmp + "/", "ZELM_DRIVE_C=/usr", "ZELM_ADAPTER=MONO HERCULES",
       "ZELM_HEAP_KB=16", "ZELM_EMS_KB=0", "ZELM_XMS_KB=1048576"},
      s, error))
      << error;
  EXPECT_EQ(s.drives, (std::map<char, std::string>{{'C', "/usr"}, {'D', real}}));
  EXPECT_TRUE(s.adapterSet);
  EXPECT_EQ(s.adapter, "MONO HERCULES");
  EXPECT_EQ(s.heapKb, 16u);
  EXPECT_EQ(s.emsKb, 0u);
  EXPECT_EQ(s.xmsKb, 1048576u);
  ASSERT_TRUE(ReadMachineSettings({"ZELM_ADAPTER="}, s, error));
  EXPECT_TRUE(s.adapterSet);
  EXPECT_EQ(AdapterDriverNumber(s, false, 256), 0);  // none
}

TEST(MachineSettings, UnusableValuesAreReportedByName) {
  struct Case {
    const char* entry;
    const char* message;
  };
  const Case cases[] = {
      {"ZELM_HEAP_KB=abc", "ZELM_HEAP_KB: not a number of kilobytes from 16 to 65536: 'abc'"},
      {"ZELM_HEAP_KB=15", "ZELM_HEAP_KB: not a number of kilobytes from 16 to 65536: '15'"},
      {"ZELM_HEAP_KB=65537", "ZELM_HEAP_KB: not a number of kilobytes from 16 to 65536: '65537'"},
      {"ZELM_HEAP_KB=", "ZELM_HEAP_KB: not a number of kilobytes from 16 to 65536: ''"},
      {"ZELM_HEAP_KB=64k", "ZELM_HEAP_KB: not a number of kilobytes from 16 to 65536: '64k'"},
      {"ZELM_EMS_KB=-1", "ZELM_EMS_KB: not a number of kilobytes from 0 to 1048576: '-1'"},
      {"ZELM_XMS_KB=1048577",
       "ZELM_XMS_KB: not a number of kilobytes from 0 to 1048576: '1048577'"},
      {"ZELM_XMS_KB=99999999999999999999999",
       "ZELM_XMS_KB: not a number of kilobytes from 0 to 1048576: '99999999999999999999999'"},
      {"ZELM_DRIVE_D=/no/such/dir", "ZELM_DRIVE_D: not an existing host directory: '/no/such/dir'"},
      {"ZELM_DRIVE_D=relative", "ZELM_DRIVE_D: not an existing host directory: 'relative'"},
      {"ZELM_DRIVE_D=/etc/passwd", "ZELM_DRIVE_D: not an existing host directory: '/etc/passwd'"},
      {"ZELM_DRIVE_d=/tmp", "ZELM_DRIVE_d: not a drive letter from A to Z"},
      {"ZELM_DRIVE_DD=/tmp", "ZELM_DRIVE_DD: not a drive letter from A to Z"},
      {"ZELM_ADAPTER=SVGA", "ZELM_ADAPTER: not a display adapter name: 'SVGA'"},
      {"ZELM_ADAPTER=vga", "ZELM_ADAPTER: not a display adapter name: 'vga'"},
      {"ZELM_DOS_EMULATOR=bin/dosbox",
       "ZELM_DOS_EMULATOR: not a program name or an absolute path: 'bin/dosbox'"},
      {"ZELM_DOS_CONFIG=/no/such.conf",
       "ZELM_DOS_CONFIG: not a readable host file: '/no/such.conf'"},
      {"ZELM_DOS_CONFIG=dosbox.conf", "ZELM_DOS_CONFIG: not a readable host file: 'dosbox.conf'"},
      {"ZELM_DOS_CONFIG=/tmp", "ZELM_DOS_CONFIG: not a readable host file: '/tmp'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    MachineSettings s;
    std::string error;
    EXPECT_FALSE(ReadMachineSettings({"ZELM_HEAP_KB=64", c.entry}, s, error));
    EXPECT_EQ(error, c.message);
  }
}

TEST(MachineSettings, TheDosEmulatorAndItsUserConfiguration) {
  MachineSettings s;
  std::string error;
  ASSERT_TRUE(ReadMachineSettings({}, s, error));
  EXPECT_EQ(s.dosEmulator.program, "builtin");  // the PC, DOSBox where it cannot
  EXPECT_FALSE(s.dosEmulator.configSet);        // DOSBox's usual one
  ASSERT_TRUE(ReadMachineSettings({"ZELM_DOS_EMULATOR=", "ZELM_DOS_CONFIG="}, s, error)) << error;
  EXPECT_EQ(s.dosEmulator.program, "");  // none
  EXPECT_TRUE(s.dosEmulator.configSet);
  EXPECT_EQ(s.dosEmulator.config, "");  // none, not even the usual one
  ASSERT_TRUE(ReadMachineSettings(
      {"ZELM_DOS_EMULATOR=/opt/dosbox-x/bin/dosbox-x", "ZELM_DOS_CONFIG=/etc/passwd"}, s, error))
      << error;
  EXPECT_EQ(s.dosEmulator.program, "/opt/dosbox-x/bin/dosbox-x");
  EXPECT_EQ(s.dosEmulator.config, "/etc/passwd");
}

TEST(MachineSettings, AdapterNumbersFollowTheTableOrDetection) {
  const char* names[] = {"CGA",      "MCGA",          "EGA",     "EGA 64", "EGA/VGA MONO",
                         "IBM 8514", "MONO HERCULES", "ATT 400", "VGA",    "PC 3270"};
  for (int i = 0; i < 10; ++i) {
    MachineSettings s;
    s.adapterSet = true;
    s.adapter = names[i];
    EXPECT_EQ(AdapterDriverNumber(s, true, 2), i + 1) << names[i];
  }
  MachineSettings detect;
  EXPECT_EQ(AdapterDriverNumber(detect, false, 256), 9);
  EXPECT_EQ(AdapterDriverNumber(detect, false, 8), 9);
  EXPECT_EQ(AdapterDriverNumber(detect, false, 2), 5);
  EXPECT_EQ(AdapterDriverNumber(detect, true, 256), 5);
}

}  // namespace
