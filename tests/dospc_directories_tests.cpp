// INT 21h directories, find first/next with the DTA, and FCB files, called
// directly on a temporary drive.
#include <set>

#include "support/dos_kernel_fixture.hpp"

namespace {

using Directories = DosKernelTest;

TEST_F(Directories, MakeChangeShowAndRemove) {
  put(0x400, "D:\\WORK");
  EXPECT_FALSE(call(0x3900, 0, 0, 0x400).carry());
  EXPECT_EQ(call(0x3900, 0, 0, 0x400).ax, 5);  // exists
  for (const char* device : {"D:\\CON", "D:\\WORK\\lpt2.dir", "CLOCK$"}) {
    put(0x400, device);
    dospc::Registers r = call(0x3900, 0, 0, 0x400);
    EXPECT_TRUE(r.carry()) << device;
    EXPECT_EQ(r.ax, 5) << device;  // a device's name: no directory takes it
  }
  EXPECT_FALSE(exists("CON"));
  EXPECT_FALSE(exists("WORK/lpt2.dir"));
  EXPECT_FALSE(exists("WORK/LPT2.DIR"));
  EXPECT_FALSE(exists("CLOCK$"));
  put(0x400, "D:\\WORK");
  EXPECT_EQ(call(0x0E00, 0, 0, 2).al(), 26);  // select C:; 26 drive letters
  ASSERT_EQ(call(0x1900).al(), 2);
  // Changing D:'s directory from C: leaves C: current.
  put(0x400, "d:work");
  ASSERT_FALSE(call(0x3B00, 0, 0, 0x400).carry());
  EXPECT_EQ(call(0x1900).al(), 2);
  ASSERT_FALSE(call(0x4700, 0, 0, 4, 0x500).carry());  // DL=4: D:
  EXPECT_EQ(getZ(kData, 0x500), "WORK");
  put(0x400, "\\");
  ASSERT_FALSE(call(0x3B00, 0, 0, 0x400).carry());
  ASSERT_FALSE(call(0x4700, 0, 0, 3, 0x500).carry());
  EXPECT_EQ(getZ(kData, 0x500), "");                // C:'s root
  EXPECT_EQ(call(0x4700, 0, 0, 17, 0x500).ax, 15);  // Q:
  EXPECT_EQ(call(0x4700, 0, 0, 200, 0x500).ax, 15);

  call(0x0E00, 0, 0, 3);  // select D:
  EXPECT_EQ(call(0x1900).al(), 3);
  put(0x400, "D:\\WORK");
  EXPECT_EQ(call(0x3A00, 0, 0, 0x400).ax, 16);  // the current directory
  put(0x400, "\\");
  call(0x3B00, 0, 0, 0x400);
  put(0x400, "D:\\WORK");
  EXPECT_FALSE(call(0x3A00, 0, 0, 0x400).carry());
  EXPECT_FALSE(exists("WORK"));
  put(0x400, "D:\\NONE");
  EXPECT_EQ(call(0x3B00, 0, 0, 0x400).ax, 3);
  EXPECT_EQ(call(0x3600, 0, 0, 17).ax, 0xFFFF);  // free space of no drive
  dospc::Registers r = call(0x3600, 0, 0, 4);
  EXPECT_EQ(r.cx, 512);
  EXPECT_LE(r.bx, r.dx);
}

TEST_F(Directories, AttributesAndRename) {
  write("a.txt", "a");
  put(0x400, "D:\\A.TXT");
  EXPECT_FALSE(call(0x4301, 0, 0x01, 0x400).carry());  // read-only
  EXPECT_EQ(call(0x4300, 0, 0, 0x400).cx & 0x01, 0x01);
  put(0x400, "D:\\A.TXT");
  put(0x480, "D:\\B.TXT");
  EXPECT_FALSE(call(0x5600, 0, 0, 0x400, 0, 0x480).carry());
  EXPECT_TRUE(exists("B.TXT"));
  put(0x480, "C:\\B.TXT");
  EXPECT_EQ(call(0x5600, 0, 0, 0x400, 0, 0x480).ax, 17);  // another drive
  EXPECT_EQ(call(0x4302, 0, 0, 0x400).ax, 1);
}

TEST_F(Directories, FullNames) {
  mkdir("SUB");
  put(0x400, "D:\\SUB");
  call(0x3B00, 0, 0, 0x400);
  call(0x0E00, 0, 0, 3);
  struct Case {
    const char* name;
    const char* full;
  };
  for (Case c : {Case{"file.txt", "D:\\SUB\\FILE.TXT"}, Case{"..\\x", "D:\\X"},
                 Case{"c:\\a\\.\\b", "C:\\A\\B"}}) {
    put(0x400, c.name);
    dospc::Registers r = call(0x6000, 0, 0, 0, 0x400, 0x500);
    EXPECT_FALSE(r.carry()) << c.name;
    EXPECT_EQ(getZ(kData, 0x500), c.full);
  }
  put(0x400, "Q:\\X");
  EXPECT_EQ(call(0x6000, 0, 0, 0, 0x400, 0x500).ax, 3);
}

// With the DOS layer's 8.3 view, as zelmdos runs, a host name longer than
// 8.3 is found under its short alias and opens by it.
TEST_F(Directories, LongHostNamesAreFoundAndOpenedByTheirShortAliases) {
  write("a-long-host-name.txt", "long");
  dos->setShortNames(true);
  makeKernel();
  std::string dosName = dos->dosPath(host("a-long-host-name.txt"));
  std::string alias = dosName.substr(dosName.rfind('\\') + 1);
  ASSERT_NE(alias.find('~'), std::string::npos) << dosName;
  ASSERT_LE(alias.size(), 12u);
  process.dtaSegment = kData;
  process.dtaOffset = 0x600;
  put(0x400, "D:\\*.TXT");
  dospc::Registers r = call(0x4E00, 0, 0, 0x400);
  ASSERT_FALSE(r.carry()) << r.ax;
  EXPECT_EQ(getZ(kData, 0x600 + 0x1E), alias);
  put(0x400, "D:\\" + alias);
  r = call(0x3D00, 0, 0, 0x400);
  ASSERT_FALSE(r.carry()) << r.ax;
  r = call(0x3F00, r.ax, 4, 0x500);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(get(0x500, 4), "long");
}

TEST_F(Directories, FindFirstAndNextFillTheDta) {
  write("one.txt", "12345");
  write("TWO.TXT", "");
  write("three.dat", "");
  write("a-long-host-name.txt", "");  // no 8.3 form: not shown
  write("hidden.txt", "");
  ASSERT_TRUE(!xattrsWork() || setXattr("hidden.txt", "0x22"));
  mkdir("SUB.TXT");
  process.dtaSegment = kData;
  process.dtaOffset = 0x600;
  put(0x400, "D:\\*.TXT");
  std::set<std::string> seen;
  dospc::Registers r = call(0x4E00, 0, 0, 0x400);
  while (!r.carry()) {
    std::string name = getZ(kData, 0x600 + 0x1E);
    seen.insert(name);
    if (name == "ONE.TXT") {
      EXPECT_EQ(memory->read16(dospc::Memory::linear(kData, 0x600 + 0x1A)), 5);
      EXPECT_EQ(memory->read8(dospc::Memory::linear(kData, 0x600 + 0x15)), 0x20);
      EXPECT_NE(memory->read16(dospc::Memory::linear(kData, 0x600 + 0x18)), 0);  // a date
    }
    r = call(0x4F00);
  }
  EXPECT_EQ(r.ax, 18);
  std::set<std::string> expected = {"ONE.TXT", "TWO.TXT"};
  if (!xattrsWork()) expected.insert("HIDDEN.TXT");
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(call(0x4F00).ax, 18);  // stays at the end

  // Directories and hidden files when asked for; a search carried on from a
  // copy of the DTA.
  r = call(0x4E00, 0, 0x12, 0x400);
  ASSERT_FALSE(r.carry());
  std::string first = getZ(kData, 0x61E);
  std::string copy = get(0x600, 43);
  memory->writeBlock(dospc::Memory::linear(kData, 0x700), copy.data(), 43);
  process.dtaOffset = 0x700;
  seen = {first};
  for (r = call(0x4F00); !r.carry(); r = call(0x4F00)) seen.insert(getZ(kData, 0x71E));
  expected.insert({"HIDDEN.TXT", "SUB.TXT"});
  EXPECT_EQ(seen, expected);

  put(0x400, "D:\\*.XYZ");
  EXPECT_EQ(call(0x4E00, 0, 0, 0x400).ax, 18);
  put(0x400, "D:\\NONE\\*.*");
  EXPECT_EQ(call(0x4E00, 0, 0, 0x400).ax, 3);
  // A DTA that no search filled ends at once.
  process.dtaOffset = 0x900;
  EXPECT_EQ(call(0x4F00).ax, 18);
  EXPECT_EQ(call(0x2F00).bx, 0x900);
}

// An FCB at kData:0x300 with the 11-byte name given.
class Fcbs : public DosKernelTest {
 protected:
  void fcb(const std::string& eleven, std::uint8_t drive = 4) {
    std::string block(37, '\0');
    block[0] = static_cast<char>(drive);
    block.replace(1, 11, eleven);
    memory->writeBlock(dospc::Memory::linear(kData, 0x300), block.data(), 37);
  }
  std::uint16_t field16(std::uint16_t offset) const {
    return memory->read16(dospc::Memory::linear(kData, 0x300 + offset));
  }
  std::uint8_t fcbCall(std::uint8_t ah, std::uint16_t cx = 0) {
    return call(static_cast<std::uint16_t>(ah << 8), 0, cx, 0x300).al();
  }
  void SetUp() override {
    DosKernelTest::SetUp();
    process.dtaSegment = kData;
    process.dtaOffset = 0x600;
  }
};

TEST_F(Fcbs, SequentialAndRandomRecords) {
  fcb("REC     DAT");
  ASSERT_EQ(fcbCall(0x16), 0x00);  // create
  EXPECT_EQ(field16(0x0E), 128);   // record size
  std::string records(256, 'a');
  records.replace(128, 128, std::string(128, 'b'));
  memory->writeBlock(dospc::Memory::linear(kData, 0x600), records.data(), 128);
  EXPECT_EQ(fcbCall(0x15), 0x00);
  memory->writeBlock(dospc::Memory::linear(kData, 0x600), records.data() + 128, 128);
  EXPECT_EQ(fcbCall(0x15), 0x00);
  EXPECT_EQ(memory->read8(dospc::Memory::linear(kData, 0x320)), 2);  // current record
  EXPECT_EQ(fcbCall(0x10), 0x00);
  EXPECT_EQ(fcbCall(0x10), 0xFF);  // closed already
  EXPECT_EQ(read("REC.DAT"), records);

  write("short.dat", std::string(130, 'x'));
  fcb("SHORT   DAT");
  ASSERT_EQ(fcbCall(0x0F), 0x00);
  EXPECT_EQ(field16(0x10), 130);                            // size
  memory->write16(dospc::Memory::linear(kData, 0x321), 1);  // random record 1
  EXPECT_EQ(fcbCall(0x21), 0x03);                           // partial, filled with zeros
  EXPECT_EQ(get(0x600, 4), std::string("xx\0\0", 4));
  memory->write16(dospc::Memory::linear(kData, 0x321), 2);
  EXPECT_EQ(fcbCall(0x21), 0x01);  // past the end
  // Random block read of whole file: 2 records, the random record moves on.
  memory->write16(dospc::Memory::linear(kData, 0x321), 0);
  dospc::Registers r = call(0x2700, 0, 5, 0x300);
  EXPECT_EQ(r.al(), 0x03);
  EXPECT_EQ(r.cx, 2);
  EXPECT_EQ(field16(0x21), 2);
  fcbCall(0x10);
  fcb("SHORT   DAT");
  EXPECT_EQ(fcbCall(0x23), 0x00);
  EXPECT_EQ(field16(0x21), 2);  // 130 bytes are two records
  fcb("NONE    DAT");
  EXPECT_EQ(fcbCall(0x0F), 0xFF);
  EXPECT_EQ(fcbCall(0x23), 0xFF);
  fcb("NONE    DAT", 17);  // Q:
  EXPECT_EQ(fcbCall(0x16), 0xFF);
}

TEST_F(Fcbs, FindRenameAndEraseWithWildcards) {
  for (const char* name : {"a1.txt", "a2.txt", "b1.txt", "keep.doc"}) write(name, name);
  fcb("A?      TXT");
  std::set<std::string> seen;
  for (std::uint8_t al = fcbCall(0x11); al == 0; al = fcbCall(0x12)) {
    EXPECT_EQ(memory->read8(dospc::Memory::linear(kData, 0x600)), 4);  // D:
    seen.insert(get(0x601, 11));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"A1      TXT", "A2      TXT"}));

  // "?" in the new name keeps the old character: A1.TXT -> Z1.OLD.
  fcb("A?      TXT");
  memory->writeBlock(dospc::Memory::linear(kData, 0x311), "Z???????OLD", 11);
  EXPECT_EQ(fcbCall(0x17), 0x00);
  EXPECT_TRUE(exists("Z1.OLD"));
  EXPECT_TRUE(exists("Z2.OLD"));
  EXPECT_FALSE(exists("a1.txt"));
  EXPECT_EQ(fcbCall(0x17), 0xFF);  // nothing left to rename

  fcb("????????OLD");
  EXPECT_EQ(fcbCall(0x13), 0x00);
  EXPECT_FALSE(exists("Z1.OLD"));
  EXPECT_TRUE(exists("keep.doc"));
  EXPECT_EQ(fcbCall(0x13), 0xFF);
}

TEST_F(Fcbs, ParseFileNameIntoAnFcb) {
  struct Case {
    const char* text;
    std::uint8_t flags;
    std::uint8_t al;
    std::uint8_t drive;
    const char* eleven;
    std::uint16_t consumed;
  };
  for (const Case& c :
       {Case{"d:file.txt rest", 0x00, 0, 4, "FILE    TXT", 10},
        Case{"  *.c", 0x01, 1, 0, "????????C  ", 5}, Case{";x?", 0x01, 1, 0, "X?         ", 3},
        Case{"q:x", 0x00, 0xFF, 0, "X          ", 3},
        Case{"verylongname.text", 0x00, 0, 0, "VERYLONG   ", 8},
        Case{"a.b.c", 0x00, 0, 0, "A       B  ", 3}, Case{"", 0x00, 0, 0, "           ", 0}}) {
    put(0x400, c.text);
    std::string blank(37, '#');
    memory->writeBlock(dospc::Memory::linear(kData, 0x300), blank.data(), 37);
    dospc::Registers r = call(static_cast<std::uint16_t>(0x2900 | c.flags), 0, 0, 0, 0x400, 0x300);
    EXPECT_EQ(r.al(), c.al) << c.text;
    EXPECT_EQ(memory->read8(dospc::Memory::linear(kData, 0x300)), c.drive) << c.text;
    EXPECT_EQ(get(0x301, 11), c.eleven) << c.text;
    EXPECT_EQ(r.si - 0x400, c.consumed) << c.text;
  }
  // Flags 2, 4 and 8 keep what the FCB holds where the text has nothing.
  memory->writeBlock(dospc::Memory::linear(kData, 0x300), "\x03OLDNAME OLD", 12);
  put(0x400, "");
  call(0x290E, 0, 0, 0, 0x400, 0x300);
  EXPECT_EQ(get(0x300, 12), "\x03OLDNAME OLD");
}

}  // namespace
