#include "support/fixtures.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

void ShellFixture::SetUp() {
  std::string tmpl = (fs::temp_directory_path() / "zelmtest-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  root = made;
  MachineSettings settings;
  settings.drives['D'] = root;
  settings.heapKb = 256;
  settings.emsKb = 1024;
  settings.xmsKb = 1024;
  dos::Dos services(settings.drives, root + "/ZELM", root, {"PATH=/usr/bin:/bin"});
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
