#include "support/fixtures.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/temp_dir.hpp"
#include "swap/swap_executor.hpp"

namespace fs = std::filesystem;

void ShellFixture::SetUp() {
  root = testsupport::MakeTempDirectory("zelmtest-");
  ASSERT_FALSE(root.empty());
  startMachine(MachineOptions{});
}

void ShellFixture::startMachine(const MachineOptions& options) {
  shell.reset();
  machine.reset();
  MachineSettings settings;
  settings.drives['D'] = root;
  settings.heapKb = options.heapKb;
  settings.emsKb = options.emsKb;
  settings.xmsKb = options.xmsKb;
  std::vector<std::string> environment = options.environment;
  if (std::none_of(environment.begin(), environment.end(),
                   [](const std::string& entry) { return entry.starts_with("PATH="); })) {
    environment.insert(environment.begin(), testsupport::OwnSearchPath());
  }
  dos::Dos services(settings.drives, options.program.empty() ? root + "/ZELM" : options.program,
                    options.current.empty() ? root : options.current, std::move(environment));
  machine = std::make_unique<Machine>(console, settings, std::move(services), 9);
  shell = std::make_unique<Shell>(*machine);
  shell->HomeDirectory = "D:\\";
  shell->HomePrefix = "D:\\";
  shell->StartDirectory = "D:\\";
  machine->crt.fullScreen();
}

void ShellFixture::TearDown() {
  shell.reset();
  machine.reset();
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
}

void ShellFixture::writeHostFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(hostFile(name), std::ios::binary);
  out << bytes;
}

std::string ShellFixture::readHostFile(const std::string& name) const {
  std::ifstream in(hostFile(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ShellFixture::hostExists(const std::string& name) const {
  return fs::exists(hostFile(name));
}

void ShellFixture::startSwappingToDisk(const std::string& comspec) {
  MachineOptions options;
  options.emsKb = 0;
  options.xmsKb = 0;
  options.environment.push_back("COMSPEC=" + comspec);
  startMachine(options);
  XmsDetect(shell->machine, shell->swap);
  InitSwapExecutor(shell->machine, shell->swap);
  shell->SwapMode = "DISK";
  SetSwapPolicy(shell->swap, shell->SwapMode);
}
