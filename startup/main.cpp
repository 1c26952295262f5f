#include "platform/machine/composition_root.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"
#include "startup/startup.hpp"
#include "startup/usage.hpp"
#include "swap/swap_executor.hpp"

namespace {

int RunShell(Machine& machine, const std::vector<std::string>& parameters) {
  Shell shell(machine);
  if (!StartUp(shell, parameters)) return shell.exitCode;
  XmsDetect(shell.machine, shell.swap);
  InitSwapExecutor(shell.machine, shell.swap);
  int status = MainSequence(shell);
  ReleaseSwapStore(shell.machine, shell.swap);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return RunOnHost(argc, argv, HostProgram{InformationText, ShellMenuLayout(), RunShell});
}
