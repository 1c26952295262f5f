// The process side of INT 21h (memory, EXEC) on a whole PC, called as a
// program calls it: its failures take the one error path the kernel's take.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dospc/cpu/pc.hpp"
#include "dospc/dos/processes.hpp"
#include "support/dos_kernel_fixture.hpp"
#include "support/temp_drive.hpp"

namespace {

// A program that ends at once with return code 7: MOV AX,4C07h; INT 21h.
const std::string kExits7("\xB8\x07\x4C\xCD\x21", 5);

class ProcessCalls : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    memory = std::make_unique<dospc::Memory>();
    pc = std::make_unique<dospc::Pc>(*memory);
    ASSERT_TRUE(pc->ready());
    processes = std::make_unique<dospc::DosProcesses>(*pc, *dos, console);
    processes->install();
    dospc::LoadRequest request;
    request.dosName = "D:\\FIRST.COM";
    request.file.assign(kExits7.begin(), kExits7.end());
    ASSERT_TRUE(processes->start(request).message.empty());
    start = processes->startRegisters();
    // The program gives back all but 64 KB of its memory, as one that EXECs does.
    ASSERT_FALSE(call(0x4A00, 0x1000, 0, start.ds).carry());
    // An EXEC parameter block at DS:300h: the parent's environment, an empty
    // tail at DS:320h and two empty FCBs at DS:340h.
    put(0x320, std::string("\0\r", 2));
    std::uint32_t at = dospc::Memory::linear(start.ds, kBlock);
    const std::uint16_t words[] = {0x0000, 0x0320, start.ds, 0x0340, start.ds, 0x0340, start.ds};
    for (std::uint16_t word : words) {
      memory->write16(at, word);
      at += 2;
    }
  }
  void TearDown() override {
    processes.reset();
    pc.reset();
    TempDrive::TearDown();
  }

  void put(std::uint16_t offset, const std::string& text) {
    memory->writeBlock(dospc::Memory::linear(start.ds, offset), text.c_str(),
                       static_cast<std::uint32_t>(text.size() + 1));
  }
  dospc::Registers call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0,
                        std::uint16_t es = 0) {
    dospc::Registers r = start;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    r.es = es == 0 ? start.ds : es;
    processes->int21(r);
    return r;
  }

  std::unique_ptr<dospc::Memory> memory;
  std::unique_ptr<dospc::Pc> pc;
  ScriptedConsoleDevice console;
  std::unique_ptr<dospc::DosProcesses> processes;
  static constexpr std::uint16_t kBlock = 0x300;
  dospc::Registers start;
};

TEST_F(ProcessCalls, EveryFailingCallLeavesItsOwnErrorForTheExtendedError) {
  write("SCRIPT.COM", "#!/bin/sh\nexit 7\n");  // a host script is no DOS program
  put(0x200, "D:\\NONE.COM");
  put(0x240, "D:\\SCRIPT.COM");
  put(0x280, "D:\\X.TXT");
  struct Case {
    const char* what;
    std::uint16_t ax, bx, dx, es;
    std::uint16_t error;
  };
  for (const Case& c : {
           Case{"allocate more than there is", 0x4800, 0xFFFF, 0, 0, 8},
           Case{"free what is no block", 0x4900, 0, 0, 0x0123, 9},
           Case{"resize what is no block", 0x4A00, 1, 0, 0x0123, 9},
           Case{"an allocation strategy that is none", 0x5801, 0x00FF, 0, 0, 1},
           Case{"an allocation subfunction that is none", 0x5807, 0, 0, 0, 1},
           Case{"EXEC of a missing program", 0x4B00, kBlock, 0x200, 0, 2},
           Case{"EXEC of a file that is no program", 0x4B01, kBlock, 0x240, 0, 11},
           Case{"an EXEC subfunction that is none", 0x4B05, kBlock, 0x200, 0, 1},
           Case{"a kernel call among them", 0x3D00, 0, 0x200, 0, 2},
       }) {
    // An earlier error of another number, which 59h must no longer report.
    dospc::Registers earlier = call(0x3D07, 0, 0x280);
    ASSERT_TRUE(earlier.carry());
    ASSERT_EQ(earlier.ax, 12);

    dospc::Registers r = call(c.ax, c.bx, c.dx, c.es);
    EXPECT_TRUE(r.carry()) << c.what;
    EXPECT_EQ(r.ax, c.error) << c.what;
    EXPECT_EQ(call(0x5900).ax, c.error) << c.what;
  }
}

TEST_F(ProcessCalls, ExecTakesTheNameAsOpenDoesCutTo83) {
  write("LONGPROGRAMNAME.COM", kExits7);
  write("SHORT.COM", kExits7);
  put(0x200, "D:\\LONGPROGRAMNAME.COM");
  dospc::Registers open = call(0x3D00, 0, 0x200);
  EXPECT_TRUE(open.carry());
  EXPECT_EQ(open.ax, 2);
  dospc::Registers exec = call(0x4B01, kBlock, 0x200);
  EXPECT_TRUE(exec.carry());
  EXPECT_EQ(exec.ax, 2);
  EXPECT_EQ(call(0x5900).ax, 2);
  // A name with a character no DOS name holds is refused before any load.
  put(0x200, "D:\\A|B.COM");
  exec = call(0x4B01, kBlock, 0x200);
  EXPECT_TRUE(exec.carry());
  EXPECT_EQ(exec.ax, 3);
  // The same call loads a program whose name fits.
  put(0x200, "D:\\SHORT.COM");
  exec = call(0x4B01, kBlock, 0x200);
  EXPECT_FALSE(exec.carry()) << "error " << exec.ax;
}

}  // namespace
