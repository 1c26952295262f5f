// Programs of the corpus run on the whole PC: CPU, loader, processes and
// the DOS services, with a scripted console.
#include <gtest/gtest.h>

#include <string>

#include "dospc/run_program.hpp"
#include "support/temp_drive.hpp"

namespace {

class PcRun : public TempDrive {
 protected:
  // Copies the corpus program NAME into the drive and runs it there.
  dospc::RunResult run(const std::string& name, const std::string& tail = "",
                       const std::string& keys = "") {
    write(name, readCorpus(name));
    dospc::RunRequest request;
    request.program = "D:\\" + name;
    request.tail = tail;
    request.keys = keys;
    return dospc::RunProgram(*dos, request);
  }
  static std::string readCorpus(const std::string& name) {
    std::ifstream in(std::string(ZELM_DOS_CORPUS) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PcRun, AComProgramWritesThroughDosAndItsReturnCodeComesBack) {
  dospc::RunResult out = run("HELLO.COM");
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.output, "hello, PC\r\n");
  EXPECT_EQ(out.exitCode, 7);
}

TEST_F(PcRun, ServicesKeepEveryRegisterAndFlagAcrossManyCallsAndTimeSlices) {
  dospc::RunResult out = run("SLICES.COM");
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.exitCode, 0);
}

TEST_F(PcRun, AProgramThatHooksDosAndChainsGetsDosAnswersBackEitherWay) {
  dospc::RunResult out = run("HOOK21.COM");
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.exitCode, 0);
  // Three calls went through the handler before the write itself.
  EXPECT_EQ(out.output, "chained 3\r\n");
}

TEST_F(PcRun, CodeRunInAPspMadeWith55hEndsToItsParentEachWay) {
  dospc::RunResult out = run("MADEPSP.COM");
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.exitCode, 0);  // else the number of the check that failed
  EXPECT_EQ(out.output, "child 4Ch\r\nchild INT 20h\r\nchild 00h\r\nchild 4Ch\r\nback\r\n");
}

TEST_F(PcRun, TheTrapFlagStepsOneInstructionAndBreakpointsReachTheHandler) {
  dospc::RunResult out = run("TRACE.COM");
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.exitCode, 0);  // else the number of the check that failed
}

TEST_F(PcRun, AbsoluteDiskCallsFailAsNotReadyAndLeaveTheirFlagsOnTheStack) {
  dospc::RunResult out = run("DISK.COM");
  ASSERT_TRUE(out.loaded) << out.message;
  EXPECT_EQ(out.ending, dospc::PcEnding::kStopped) << out.message;
  EXPECT_EQ(out.exitCode, 0) << "the check that failed";
}

}  // namespace
