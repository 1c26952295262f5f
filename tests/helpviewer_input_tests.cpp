// The help viewer's input on the host: files, pipes, FIFOs, what it refuses,
// and the program in a real terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "helpviewer/text_document.hpp"
#include "platform/host/host_file_reader.hpp"
#include "support/tmux.hpp"

namespace {

const ProgressCheck kNoStop = [](const ReadProgress&) { return true; };

// What a reader holds from `offset` to its end, the pipe's writer gone.
std::string ReadAll(ByteSource& source, std::uint64_t offset = 0) {
  std::string all;
  char buffer[7];  // small, so that reads are many
  for (;;) {
    std::size_t count = 0;
    ByteSource::Status s = source.readAt(offset + all.size(), buffer, sizeof buffer, count);
    if (s == ByteSource::Status::kWait) {
      source.waitForData(1000);
      continue;
    }
    if (s != ByteSource::Status::kData) return all;
    all.append(buffer, count);
  }
}

class HelpViewerInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zavivoz-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::unique_ptr<ByteSource> open(const std::string& path, std::string& error) {
    return OpenHostFileReader(path, {"TMPDIR=" + root}, error);
  }
  std::string root;
};

TEST_F(HelpViewerInput, ADirectoryAndADeviceAreRefusedWithTheirReason) {
  struct Case {
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {root, "is a directory"},
      {"/dev/zero", "is a device, not a file"},
      {root + "/missing", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(open(c.path, error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(HelpViewerInput, AFileIsReadInPlaceAtAnyOffset) {
  std::ofstream(root + "/t.txt") << "first\nsecond\n";
  std::string error;
  std::unique_ptr<ByteSource> file = open(root + "/t.txt", error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->knownSize(), 13u);
  EXPECT_EQ(ReadAll(*file, 6), "second\n");
  EXPECT_EQ(ReadAll(*file), "first\nsecond\n");
}

TEST_F(HelpViewerInput, AFifoOpensWithoutItsWriterWaitsThenIsReadAndReadAgain) {
  std::string path = root + "/fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::string error;
  std::unique_ptr<ByteSource> fifo = open(path, error);  // must not block
  ASSERT_NE(fifo, nullptr) << error;
  char byte = 0;
  std::size_t count = 0;
  // No writer yet: that is no end.
  EXPECT_EQ(fifo->readAt(0, &byte, 1, count), ByteSource::Status::kWait);
  int writer = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "one\ntwo\n", 8), 8);
  ::close(writer);
  EXPECT_EQ(ReadAll(*fifo), "one\ntwo\n");
  // What came is kept, for scrolling back.
  EXPECT_EQ(ReadAll(*fifo, 4), "two\n");
}

TEST_F(HelpViewerInput, StandardInputFromAPipeBecomesRows) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += "row " + std::to_string(i) + "\n";
  // More than a pipe holds: a writer of its own.
  pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(fds[0]);
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(1);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  int savedStdin = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  std::string error;
  std::unique_ptr<ByteSource> input = open("-", error);
  ::dup2(savedStdin, STDIN_FILENO);
  ::close(savedStdin);
  ASSERT_NE(input, nullptr) << error;
  TextDocument document(*input, 74);
  document.start(kNoStop);
  EXPECT_EQ(document.reach(INT64_MAX, kNoStop), TextDocument::Reach::kDone);
  EXPECT_EQ(document.rowsKnown(), 3000);
  std::vector<TextRow> rows = document.rows(2998, 5);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, "row 2999");
  EXPECT_EQ(rows[1].text, "row 3000");
  EXPECT_EQ(document.rows(0, 1).front().text, "row 1");
  input.reset();  // the reader's end goes before the writer is reaped
  int status = 0;
  ::waitpid(writer, &status, 0);
}

// The program itself: the build puts it beside the shell and the tests.
std::string ViewerBinary() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zavivoz").string();
}

TEST_F(HelpViewerInput, ThePipedTextIsShownAndTheKeysComeFromTheTerminal) {
  TmuxSession tmux("seq 1 500 | " + ViewerBinary(), root);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitFor(" Standard input ")) << tmux.screen();
  tmux.sendKeys("G");
  EXPECT_TRUE(tmux.waitFor("Line 478-500 of 500")) << tmux.screen();
  tmux.sendKeys("q");
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(HelpViewerInput, WhatTheProgramRefusesEndsWithOneLineAndStatus2) {
  struct Case {
    std::string argument;
    const char* message;
  };
  const Case cases[] = {
      {root, ": is a directory"},
      {"/dev/zero", "/dev/zero: is a device, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    std::string out = root + "/stderr";
    std::string command = ViewerBinary() + " '" + c.argument + "' 2>'" + out + "' </dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(out);
    std::string line, more;
    std::getline(in, line);
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
    EXPECT_FALSE(std::getline(in, more)) << more;
  }
}

}  // namespace
