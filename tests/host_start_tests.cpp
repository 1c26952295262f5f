// What starting on the host does before any screen opens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/machine/composition_root.hpp"
#include "startup/menu_layout.hpp"
#include "startup/usage.hpp"

namespace {

// Runs RunOnHost with `option` in a child (standard output to /dev/null) and
// gives the child's exit status: 0 when RunOnHost returned 0 and the process
// could no longer be dumped afterwards.
int StartAndCheckDumpable(const char* option) {
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    char name[] = "zelm";
    std::string arg = option;
    char* argv[] = {name, arg.data(), nullptr};
    HostProgram program{InformationText, ShellMenuLayout(),
                        [](Machine&, const std::vector<std::string>&) { return 9; }};
    int status = RunOnHost(2, argv, program);
    if (status != 0) _exit(10 + status);
    _exit(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The shell holds passwords in memory; a core file must never keep them.
TEST(HostStart, TheProcessCannotBeDumpedOnceStarted) {
  ASSERT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1) << "the test process itself starts dumpable";
  for (const char* option : {"--version", "--help"}) {
    EXPECT_EQ(StartAndCheckDumpable(option), 0) << option;
  }
}
