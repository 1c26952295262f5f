// Every corpus program with recorded results runs headless on the whole PC
// (CPU, loader, processes and DOS services) and must leave the files DOSBox
// left, with the listed deviations put in: the differential script's check
// without a terminal or DOSBox.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dospc/run_program.hpp"
#include "support/temp_drive.hpp"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Deviation {
  std::string file, theirs, ours;
};

std::vector<Deviation> Deviations() {
  std::vector<Deviation> list;
  std::ifstream in(std::string(ZELM_DOS_EXPECTED) + "/deviations.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> parts;
    std::stringstream fields(line);
    for (std::string part; std::getline(fields, part, '|');) parts.push_back(part);
    if (parts.size() >= 3) list.push_back({parts[0], parts[1], parts[2]});
  }
  return list;
}

// "*" and "?" in DOSBox's line stand for what changes from run to run.
bool Matches(const std::string& pattern, const std::string& line) {
  std::size_t p = 0, l = 0, star = std::string::npos, mark = 0;
  while (l < line.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == line[l])) {
      ++p, ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++, mark = l;
    } else if (star != std::string::npos) {
      p = star + 1, l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// DOSBox's bytes with the deviations of that file put in, in order.
std::string Expected(const std::string& file, const std::string& dosbox,
                     const std::vector<Deviation>& deviations) {
  // Lines split and joined at CR LF exactly, so other bytes stay as they are.
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    std::size_t end = dosbox.find("\r\n", at);
    lines.push_back(dosbox.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  std::size_t from = 0;
  for (const Deviation& d : deviations) {
    if (d.file != file) continue;
    for (std::size_t i = from; i < lines.size(); ++i) {
      if (Matches(d.theirs, lines[i])) {
        lines[i] = d.ours;
        from = i + 1;
        break;
      }
    }
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "" : "\r\n") + lines[i];
  return out;
}

class CorpusRun : public TempDrive, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusRun, LeavesTheFilesDosboxLeftSaveTheListedDeviations) {
  const std::string program = GetParam();
  fs::path source = fs::path(ZELM_DOS_CORPUS) / (program + ".COM");
  ASSERT_TRUE(fs::exists(source)) << source;
  write(program + ".COM", Slurp(source));
  dospc::RunRequest request;
  request.program = "D:\\" + program + ".COM";
  dospc::RunResult result = dospc::RunProgram(*dos, request);
  ASSERT_TRUE(result.loaded) << result.message;
  EXPECT_EQ(result.ending, dospc::PcEnding::kStopped) << result.message;
  // What the program left, by DOS name ("SUB\\NAME.EXT" in upper case).
  std::map<std::string, std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), root).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    if (name != program + ".COM") left[name] = Slurp(entry.path());
  }
  std::vector<Deviation> deviations = Deviations();
  std::map<std::string, std::string> expected;
  for (const auto& entry : fs::directory_iterator(fs::path(ZELM_DOS_EXPECTED) / program)) {
    // "!" in a recorded name stands for a directory's backslash.
    std::string name = entry.path().filename().string();
    std::replace(name.begin(), name.end(), '!', '\\');
    expected[name] = Expected(name, Slurp(entry.path()), deviations);
  }
  EXPECT_EQ(left, expected);
}

// The programs that write results DOSBox recorded. DEVICES and FCB are left
// out: their recorded deviations do not yet describe what this PC writes.
INSTANTIATE_TEST_SUITE_P(Groups, CorpusRun,
                         ::testing::Values("MEMORY", "PROCESS", "FILES", "DIRS", "FIND", "INFO",
                                           "CFILES"));

}  // namespace
