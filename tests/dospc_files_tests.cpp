// INT 21h handle, device and IOCTL services called directly on a temporary drive.
#include "support/dos_kernel_fixture.hpp"

namespace {

using Files = DosKernelTest;

TEST_F(Files, CreateWriteSeekReadAndCloseThroughHandles) {
  std::uint16_t h = create("D:\\DATA.TXT");
  EXPECT_EQ(h, 5);  // the first free handle after the five standard ones
  EXPECT_EQ(writeTo(h, "hello, world"), 12);
  // Seek 5 back from the end: DX:AX is the new position.
  dospc::Registers r = call(0x4202, h, 0xFFFF, 0xFFFB);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.ax, 7);
  EXPECT_EQ(readFrom(h, 100), "world");
  EXPECT_EQ(readFrom(h, 100), "");  // at the end: nothing, no error
  // A write of nothing cuts the file at the pointer.
  call(0x4200, h, 0, 5);
  r = call(0x4000, h, 0, 0x800);
  EXPECT_FALSE(r.carry());
  EXPECT_FALSE(call(0x3E00, h).carry());
  EXPECT_EQ(read("DATA.TXT"), "hello");
  r = call(0x3E00, h);  // closed already
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 6);

  h = open("d:\\data.txt", 0);  // read only, any case
  r = call(0x4000, h, 1, 0x800);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 5);
  r = call(0x4203, h);  // no such origin
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
}

TEST_F(Files, RefusalsCarryTheirDosCodesAndExtendedError) {
  struct Case {
    const char* what;
    std::uint16_t ax;
    const char* name;
    std::uint16_t error;
  };
  write("ro.txt", "x", 0444);
  mkdir("DIR");
  for (const Case& c :
       {Case{"missing file", 0x3D00, "D:\\NONE.TXT", 2},
        Case{"missing directory", 0x3D00, "D:\\NONE\\X.TXT", 3},
        Case{"invalid drive", 0x3D00, "Q:\\X.TXT", 3},
        Case{"bad access code", 0x3D07, "D:\\RO.TXT", 12},
        Case{"read-only for writing", 0x3D01, "D:\\RO.TXT", 5},
        Case{"directory opened", 0x3D00, "D:\\DIR", 5},
        Case{"read-only created over", 0x3C00, "D:\\RO.TXT", 5},
        Case{"create new over a file", 0x5B00, "D:\\RO.TXT", 80},
        Case{"erase read-only", 0x4100, "D:\\RO.TXT", 5},
        Case{"erase missing", 0x4100, "D:\\NONE.TXT", 2},
        Case{"wildcard in a name", 0x3C00, "D:\\A*B.TXT", 3},
        Case{"wildcard in a directory", 0x3D00, "D:\\?\\RO.TXT", 3},
        Case{"two dots", 0x3C00, "D:\\X.Y.Z", 3}, Case{"a bar", 0x3C00, "D:\\A|B", 3},
        Case{"a control character", 0x3C00, "D:\\A\x01", 3}}) {
    put(0x400, c.name);
    dospc::Registers r = call(c.ax, 0, 0, 0x400);
    EXPECT_TRUE(r.carry()) << c.what;
    EXPECT_EQ(r.ax, c.error) << c.what;
    dospc::Registers e = call(0x5900);
    EXPECT_EQ(e.ax, c.error) << c.what;
  }
  dospc::Registers e = call(0x5900);  // file not found: class "not found", locus block device
  EXPECT_EQ(e.bh(), 8);
  EXPECT_EQ(e.ch(), 2);
  EXPECT_EQ(read("ro.txt"), "x");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 2);  // nothing made
}

TEST_F(Files, LongNamesAreCutTo83AsDosCutsThem) {
  std::uint16_t h = create("D:\\VERYLONGNAME.TEXT");
  call(0x3E00, h);
  EXPECT_TRUE(exists("VERYLONG.TEX"));
  h = open("D:\\VERYLONGER.TEXTS");  // the same 8.3 name
  call(0x3E00, h);
  mkdir("LONGDIRE");
  h = create("d:\\longdirectory\\name.");  // "NAME." is NAME
  call(0x3E00, h);
  EXPECT_TRUE(exists("LONGDIRE/name"));
}

TEST_F(Files, DevicesAreDevicesInEveryDirectory) {
  mkdir("SUB");
  // Writing to CON reaches the console; the others swallow it.
  std::uint16_t con = open("D:\\SUB\\CON.TXT");
  EXPECT_EQ(writeTo(con, "on screen"), 9);
  EXPECT_EQ(console.output, "on screen");
  for (const char* name : {"NUL", "D:\\SUB\\prn", "AUX.DAT", "D:\\LPT1", "COM4.TXT", "clock$"}) {
    std::uint16_t h = create(name);
    EXPECT_EQ(writeTo(h, "gone"), 4) << name;
    EXPECT_EQ(readFrom(h, 10), "") << name;
    dospc::Registers r = call(0x4400, h);
    EXPECT_NE(r.dx & 0x80, 0) << name;  // a device
    call(0x3E00, h);
  }
  EXPECT_EQ(console.output, "on screen");
  EXPECT_FALSE(exists("NUL"));
  EXPECT_FALSE(exists("SUB/prn"));
  EXPECT_FALSE(exists("AUX.DAT"));
  EXPECT_FALSE(exists("COM4.TXT"));
  EXPECT_FALSE(exists("clock$"));
  EXPECT_FALSE(exists("CLOCK$"));
  put(0x400, "D:\\NUL");
  EXPECT_EQ(call(0x4100, 0, 0, 0x400).ax, 2);  // a device is no file to erase

  // IOCTL: CON is standard input and output; a file shows its drive and
  // whether it has been written.
  EXPECT_EQ(call(0x4400, 1).dx, 0x80D3);
  std::uint16_t f = create("D:\\F.TXT");
  EXPECT_EQ(call(0x4400, f).dx, 0x0043);  // drive D, not written
  writeTo(f, "x");
  EXPECT_EQ(call(0x4400, f).dx, 0x0003);
  call(0x4200, f);
  EXPECT_EQ(call(0x4406, f).al(), 0xFF);  // a byte to read
  call(0x4202, f);
  EXPECT_EQ(call(0x4406, f).al(), 0x00);      // at the end
  EXPECT_EQ(call(0x4408, 0, 0, 0, 0).ax, 1);  // bl=0: current drive, fixed
  dospc::Registers r = call(0x4408, 17);      // Q: does not exist
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 15);
  EXPECT_TRUE(call(0x4401, f, 0, 0x20).carry());  // files have no device bits
  EXPECT_TRUE(call(0x44FE, f).carry());
}

TEST_F(Files, HandleTableDuplicatesRedirectsAndInheritance) {
  write("log.txt", "");
  std::uint16_t f = open("D:\\LOG.TXT", 1);
  // Standard output redirected into the file, then put back from a copy.
  std::uint16_t saved = call(0x4500, 1).ax;
  EXPECT_FALSE(call(0x4600, f, 1).carry());
  writeTo(1, "to file ");
  EXPECT_FALSE(call(0x4600, saved, 1).carry());
  writeTo(1, "to screen");
  writeTo(f, "again");  // the shared pointer moved on
  EXPECT_EQ(read("log.txt"), "to file again");
  EXPECT_EQ(console.output, "to screen");
  EXPECT_TRUE(call(0x4500, 19).carry());     // not open
  EXPECT_TRUE(call(0x4600, f, 20).carry());  // past the table
  EXPECT_EQ(call(0x4500, 200).ax, 6);

  // A child gets the parent's files, except those opened not to be inherited.
  put(0x400, "D:\\LOG.TXT");
  std::uint16_t hidden = call(0x3D81, 0, 0, 0x400).ax;
  constexpr std::uint16_t kChild = 0x3000;
  kernel->inheritHandles(kPsp, kChild);
  process.psp = kChild;
  writeTo(f, "!");
  EXPECT_TRUE(call(0x3E00, hidden).carry());
  kernel->closeAllHandles(kChild);
  process.psp = kPsp;
  writeTo(f, "?");  // still open in the parent
  EXPECT_EQ(read("log.txt"), "to file again!?");
}

TEST_F(Files, TooManyOpenFilesIsRefusedAndNothingLeaks) {
  write("f", "");
  std::vector<std::uint16_t> handles;
  put(0x400, "D:\\F");
  for (;;) {
    dospc::Registers r = call(0x3D00, 0, 0, 0x400);
    if (r.carry()) {
      EXPECT_EQ(r.ax, 4);
      break;
    }
    handles.push_back(r.ax);
    ASSERT_LT(handles.size(), 100u);
  }
  EXPECT_EQ(handles.size(), 15u);  // 20 handles, five standard ones
  for (std::uint16_t h : handles) EXPECT_FALSE(call(0x3E00, h).carry());
  EXPECT_EQ(call(0x3D00, 0, 0, 0x400).ax, 5);
}

TEST_F(Files, ExtendedOpenTempFilesAndFileTimes) {
  put(0x400, "D:\\NEW.TXT");
  // Not there: created (action 2); there: opened (1), replaced (3), or refused.
  struct Step {
    std::uint16_t dx;
    bool fails;
    std::uint16_t result;
  };
  for (Step s : {Step{0x0010, false, 2}, Step{0x0010, true, 80}, Step{0x0001, false, 1},
                 Step{0x0002, false, 3}}) {
    dospc::Registers r = call(0x6C00, 0x0002, 0, s.dx, 0x400);
    EXPECT_EQ(r.carry(), s.fails) << s.dx;
    if (r.carry()) {
      EXPECT_EQ(r.ax, s.result);
    } else {
      EXPECT_EQ(r.cx, s.result) << s.dx;
      call(0x3E00, r.ax);
    }
  }
  put(0x400, "D:\\NONE.TXT");
  EXPECT_EQ(call(0x6C00, 0x0002, 0, 0x0001, 0x400).ax, 2);

  put(0x400, "D:\\");
  dospc::Registers r = call(0x5A00, 0, 0, 0x400);
  ASSERT_FALSE(r.carry());
  std::string made = getZ(kData, 0x400);
  ASSERT_EQ(made.size(), 11u) << made;  // D:\ and eight characters
  EXPECT_TRUE(exists(made.substr(3)));

  // 2019-07-14 13:45:58 set on the handle, read back.
  const std::uint16_t date = ((2019 - 1980) << 9) | (7 << 5) | 14;
  const std::uint16_t time = (13 << 11) | (45 << 5) | 29;
  EXPECT_FALSE(call(0x5701, r.ax, time, date).carry());
  dospc::Registers t = call(0x5700, r.ax);
  EXPECT_EQ(t.cx, time);
  EXPECT_EQ(t.dx, date);
  EXPECT_FALSE(call(0x6800, r.ax).carry());
}

}  // namespace
