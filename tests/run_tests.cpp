// The run loops: what runs, how (swapped, through the command processor),
// the boxes when that fails, the pause, and where the shell ends up.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "items/choosers.hpp"
#include "items_support.hpp"
#include "links/link_item.hpp"
#include "run/run_loops.hpp"
#include "swap/swap_executor.hpp"

namespace {

namespace fs = std::filesystem;

// The command processor is a script that notes its arguments, so that a test
// sees whether a run went through it and with which line; programs are
// scripts that note that they ran directly.
class RunLoopTest : public ItemsFixture {
 protected:
  // The order matters: the script bodies have the path in calls pasted into them, so it is set
  // first, and RECORD has to exist before restartWith names it as the command processor.
  void SetUp() override {
    ItemsFixture::SetUp();
    calls = hostFile("calls.txt");
    // Each argument lands in brackets of its own, so "comspec[/C][D:\PROG.EXE /X]" shows that the
    // program and its parameters arrived as one argument after /C. Both scripts append, so a
    // program run twice would leave two lines.
    makeScript("RECORD", "printf 'comspec' >>'" + calls + "'; printf '[%s]' \"$@\" >>'" + calls +
                             "'; echo >>'" + calls + "'");
    makeScript("PROG", "echo \"direct $*\" >>'" + calls + "'");
    restartWith("COMSPEC=" + hostFile("RECORD"));
  }

  // The body goes in as shell text, so paths inside it need their own quotes. The permissions
  // replace the old ones, which leaves the file executable by its owner.
  void makeScript(const std::string& name, const std::string& body) {
    writeHostFile(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(hostFile(name), fs::perms::owner_all);
  }
  // A fresh machine and shell with this COMSPEC (empty: none) in the environment.
  void restartWith(const std::string& comspec) {
    MachineOptions options;
    if (!comspec.empty()) options.environment.push_back(comspec);
    startMachine(options);
    // The swap settings belong to the shell just made. Changes to an earlier shell, such as those
    // of noSwapStore, are gone after a restart and have to be made again.
    XmsDetect(shell->machine, shell->swap);
    InitSwapExecutor(shell->machine, shell->swap);
    // What the shell keeps in its heap between runs; the executor swaps it.
    shell->heap.allocate(4096);
  }
  // Shuts the two memory stores and reports zero free bytes for whatever drive is asked about, so
  // that an attempt to swap finds no place for the image.
  void noSwapStore() {
    shell->swap.policy.EmsAllowed = false;
    shell->swap.policy.XmsAllowed = false;
    shell->swap.freeSpaceForTests = [](std::uint8_t) { return std::int64_t{0}; };
  }
  std::string runCalls() { return readHostFile("calls.txt"); }
  // One pass with Enter on the first item of the list.
  void runFirstItem() {
    // Keys are queued before the loop starts, because the loop runs to its end inside this call
    // and takes them from the scripted console.
    console.pushKey(keys::kEnter);
    shell->RunLoopStop = false;
    ItemRunLoop(*shell);
  }

  std::string calls;
};

TEST_F(RunLoopTest, QuitAndExtraRunNothingAndGiveTheHeapBack) {
  Arena::Mark mark = shell->heap.noteMark();
  console.pushKey(keys::kEnter);  // the no-item box
  shell->RunLoopStop = false;
  ItemRunLoop(*shell);
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_EQ(shell->heap.usedBytes(), mark);

  putItem({"A", "PROG", "EXE", "D:\\", "", "", ""});
  // Neither key starts the item, so the pass ends without a run. The missing calls.txt proves it,
  // since RECORD and PROG both create that file.
  console.pushKey(keys::kAltS);
  console.pushKey(keys::kEsc);
  // RunLoopStop is still true from the first pass and is not cleared here on purpose to be
  // noticed: the false expected below has to come from the loop itself.
  ItemRunLoop(*shell);
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_EQ(shell->heap.usedBytes(), mark);
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
  EXPECT_FALSE(hostExists("calls.txt"));
}

TEST_F(RunLoopTest, NoSwapRunsEveryProgramThroughTheCommandProcessor) {
  shell->SwapMode = "NOSWAP";
  for (const char* ext : {"EXE", "COM"}) {
    // The scripts append, so the notes of the round before must go. Removing a file that does not
    // exist is no error, which covers the first round.
    fs::remove(hostFile("calls.txt"));
    putItem({"A", "PROG", ext, "D:\\", "/X", "", ""});
    writeHostFile(std::string("PROG.") + ext, "");
    Arena::Mark mark = shell->heap.noteMark();
    runFirstItem();
    EXPECT_TRUE(console.exhausted()) << "no box was shown";
    EXPECT_EQ(runCalls(), std::string("comspec[/C][D:\\PROG.") + ext + " /X]\n");
    EXPECT_FALSE(shell->RunLoopStop);
    EXPECT_EQ(shell->heap.usedBytes(), mark) << "every pass gives its heap back";
    fs::remove(hostFile(std::string("PROG.") + ext));
  }
}

TEST_F(RunLoopTest, SwappedRunsAreDirectExceptForUpperCaseBat) {
  makeScript("PROG.BAT", "echo \"direct $*\" >>'" + calls + "'");
  // The extension is compared with its case: "BAT" goes through RECORD as the single argument
  // "D:\PROG.BAT A", while "bat" is started directly like an EXE and gets "A" as its own argument.
  struct Case {
    std::string extension, expected;
  } cases[] = {
      {"EXE", "direct A\n"},
      {"BAT", "comspec[/C][D:\\PROG.BAT A]\n"},
      {"bat", "direct A\n"},
  };
  for (const Case& c : cases) {
    fs::remove(hostFile("calls.txt"));
    putItem({"A", "PROG", c.extension, "D:\\", "A", "", ""});
    runFirstItem();
    EXPECT_TRUE(console.exhausted()) << c.extension;
    EXPECT_EQ(runCalls(), c.expected) << c.extension;
    // The store must be given back after the run, also in the case that went through the command
    // processor.
    EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kNone);
  }
}

TEST_F(RunLoopTest, AFailedSwapSaysSoAndRunsWithoutSwapping) {
  noSwapStore();
  putItem({"A", "PROG", "EXE", "D:\\", "", "", ""});
  std::string box;
  // The first Enter picks the item, the snapshot is taken when the loop next wants a key, which is
  // at the box, and the second Enter closes that box.
  console.pushKey(keys::kEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  shell->RunLoopStop = false;
  ItemRunLoop(*shell);
  EXPECT_TRUE(Has(box, " ATTENTION "));
  EXPECT_TRUE(Has(box, "I can't SWAP now so I will RUN without swapping"));
  // The separating space is there even when the parameters are empty, hence the blank before the
  // bracket.
  EXPECT_EQ(runCalls(), "comspec[/C][D:\\PROG.EXE ]\n");
  EXPECT_TRUE(console.exhausted());
}

TEST_F(RunLoopTest, ProgramThatCannotRunAtAllShowsBothBoxesInTurn) {
  // Both ways of running have to fail: the command processor does not exist, and DATA.EXE is plain
  // text without an execute bit. No store is shut off here, so the swap box comes from the failed
  // start alone.
  restartWith("COMSPEC=" + hostFile("NO-SUCH-SHELL"));
  writeHostFile("DATA.EXE", "not a program");
  ::chmod(hostFile("DATA.EXE").c_str(), 0644);
  putItem({"A", "DATA", "EXE", "D:\\", "", "Y", ""});
  std::string first, second, pause;
  // Four Enters for four stops: the item, the swap box, the error box and the pause. The pause is
  // still asked for although nothing ran.
  console.pushKey(keys::kEnter);
  snapshot(first);
  console.pushKey(keys::kEnter);
  snapshot(second);
  console.pushKey(keys::kEnter);
  snapshot(pause);
  console.pushKey(keys::kEnter);
  shell->RunLoopStop = false;
  ItemRunLoop(*shell);
  EXPECT_TRUE(Has(first, "I can't SWAP now so I will RUN without swapping"));
  EXPECT_TRUE(Has(second, " ERROR "));
  EXPECT_TRUE(Has(second, " I am unable to execute the program "));
  EXPECT_TRUE(Has(pause, " *** Press any Key to Return to ZELMMENU *** "));
  EXPECT_TRUE(console.exhausted());
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
}

TEST_F(RunLoopTest, PausePromptOnTheProgramsScreenOrOnACleanOne) {
  // An empty SwapMode means a swapped run, which leaves the title on the screen at the prompt;
  // NOSWAP goes on to a cleared one.
  struct Case {
    std::string swapMode;
    bool titleStays;
  } cases[] = {{"", true}, {"NOSWAP", false}};
  for (const Case& c : cases) {
    shell->SwapMode = c.swapMode;
    putItem({"GAMES", "PROG", "EXE", "D:\\", "", "Y", ""});
    std::string screen;
    Cell promptCell;
    console.pushKey(keys::kEnter);
    // The action runs while the loop waits at the prompt. After the key the screen is cleared, so
    // text and colour have to be picked up here.
    console.pushAction([&] {
      screen = screenText();
      promptCell = console.cell(25, 15);
    });
    console.pushKey(keys::Char('q'));
    shell->RunLoopStop = false;
    ItemRunLoop(*shell);
    EXPECT_TRUE(console.exhausted());
    const std::string prompt = " *** Press any Key to Return to ZELMMENU *** ";
    // The search starts before the final newline and so finds the one ahead of the last row.
    // Column 1 is one past it, so adding 15 gives column 15, the same column as promptCell.
    EXPECT_EQ(screen.substr(screen.rfind('\n', screen.size() - 2) + 15, prompt.size()), prompt)
        << c.swapMode;
    EXPECT_EQ(promptCell.attr, shell->colours.PromptAttr);
    // Offset 29 of the first row is column 30, the cell that is checked for a blank below.
    EXPECT_EQ(screen.substr(29, 5) == "GAMES", c.titleStays) << c.swapMode;
    EXPECT_EQ(console.cell(1, 30).ch, ' ') << "the video mode is set again after the key";
  }
}

TEST_F(RunLoopTest, OnlyAnUpperCaseYPauses) {
  for (const char* pause : {"y", "", "N"}) {
    putItem({"A", "PROG", "EXE", "D:\\", "", pause, ""});
    runFirstItem();  // a pause would ask for a key the script does not hold
    EXPECT_TRUE(console.exhausted());
  }
}

TEST_F(RunLoopTest, ProgramRunsInItsDirectoryAndTheShellComesBack) {
  fs::create_directories(hostFile("WORK"));
  makeScript("WORK/PWD", "pwd >'" + calls + "'");
  putItem({"A", "PWD", "EXE", "D:\\WORK", "", "", ""});
  runFirstItem();
  // The canonical form resolves symbolic links in the path of the temporary directory, so that it
  // can be compared with what pwd prints.
  EXPECT_EQ(runCalls(), fs::canonical(hostFile("WORK")).string() + "\n");
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
}

TEST_F(RunLoopTest, ChildThatRemovesTheDirectoriesItCameFrom) {
  // The list was shown from MENUS, the program ran in WORK; it removes both.
  // Without swapping the line goes to the host's shell as command processor.
  for (const char* mode : {"", "NOSWAP"}) {
    // Restarting inside the loop gives each mode a new shell, so the second round does not depend
    // on where the first one ended.
    restartWith("");
    shell->heap.allocate(4096);
    shell->SwapMode = mode;
    fs::create_directories(hostFile("MENUS"));
    fs::create_directories(hostFile("WORK"));
    // The script leaves WORK before it deletes it, so that rm does not work from inside a
    // directory that is going away.
    makeScript("WORK/RM", "cd /; rm -rf '" + hostFile("WORK") + "' '" + hostFile("MENUS") + "'");
    writeHostFile("MENUS/A.ZLM", RecordBytes(MakeItem({"A", "RM", "EXE", "D:\\WORK", "", "", ""})));
    ASSERT_EQ(shell->dos.changeDirectory("D:\\MENUS"), dos::Error::kOk);
    runFirstItem();
    EXPECT_TRUE(console.exhausted()) << mode;
    EXPECT_FALSE(fs::exists(hostFile("MENUS"))) << mode;
    // MENUS, where the shell was before the run, no longer exists, so it ends in the root of the
    // drive.
    EXPECT_EQ(shell->dos.currentDirectory(), "D:\\") << mode;
    EXPECT_FALSE(shell->RunLoopStop);
  }
}

// --- Linked items ----------------------------------------------------------------

class LinkRunLoopTest : public RunLoopTest {
 protected:
  // Writes a link file that holds one record, as raw bytes. The file name is what follows the last
  // backslash: "D:\PROG.EXE" gives "PROG.EXE", and a name without a backslash is taken whole,
  // because npos + 1 is 0.
  void putLink(const std::string& document, const std::string& directory,
               const std::string& program, const std::string& parameters,
               const std::string& space = "Y") {
    LinkItem link{};
    link.DocumentName.assign(document);
    link.DocumentDirectory.assign(directory);
    link.ProgramFileName.assign(program.substr(program.rfind('\\') + 1));
    link.ProgramFullName.assign(program);
    link.ProgramParameters.assign(parameters);
    link.SpaceAfterParameter.assign(space);
    std::string bytes(sizeof(LinkItem), '\0');
    std::memcpy(bytes.data(), &link, sizeof(LinkItem));
    writeHostFile("ZELMLINK.DBF", bytes);
  }
};

// With no link file the loop shows a box, which takes the one Enter, and sets RunLoopStop; a pass
// that runs a link leaves it false.
TEST_F(LinkRunLoopTest, NoLinksEndsTheLoop) {
  console.pushKey(keys::kEnter);
  shell->RunLoopStop = false;
  LinkRunLoop(*shell);
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkRunLoopTest, LinkRunsThroughTheCommandProcessorCutTo80AndEndsAtHome) {
  fs::create_directories(hostFile("DOCUMENTS/LETTERS/OLDER/ARCHIVE"));
  writeHostFile("PROG.EXE", "");
  std::string directory = "D:\\DOCUMENTS\\LETTERS\\OLDER\\ARCHIVE";
  putLink("LETTER.TXT", directory, "D:\\PROG.EXE", std::string(25, 'P'));
  // Unlike an item with the extension EXE, a link to an EXE goes through the command processor in
  // the swapped mode too.
  for (const char* mode : {"", "NOSWAP"}) {
    fs::remove(hostFile("calls.txt"));
    shell->SwapMode = mode;
    console.pushKey(keys::kEnter);
    shell->RunLoopStop = false;
    LinkRunLoop(*shell);
    EXPECT_TRUE(console.exhausted()) << mode;
    // The line is 11 + 1 + 25 + 1 + 34 + 11 = 83 characters long, so the cut at 80 drops "TXT" and
    // the program's line ends in "LETTER.".
    std::string full = "D:\\PROG.EXE " + std::string(25, 'P') + " " + directory + "\\LETTER.TXT";
    ASSERT_GT(full.size(), 80u);
    EXPECT_EQ(runCalls(), "comspec[/C][" + full.substr(0, 80) + "]\n") << mode;
    EXPECT_EQ(shell->dos.currentDirectory(), "D:\\") << mode;
    EXPECT_FALSE(shell->RunLoopStop);
  }
}

// The document's full name reaches the program as the link built it, through
// the host's own command processor too: backslashes, a switch glued to the
// name, and characters that a host shell would take as its own.
TEST_F(LinkRunLoopTest, TheProgramGetsTheLinksWordsAsBuiltThroughTheHostShell) {
  restartWith("");  // the command processor is /bin/sh
  fs::create_directories(hostFile("WP"));
  fs::create_directories(hostFile("DOCS"));
  makeScript("WP/wp", "printf '[%s]' \"$@\" >'" + calls + "'");
  struct Case {
    const char* parameters;
    const char* space;
    const char* document;
    std::string arguments;
  };
  // With "N" the name is glued to the parameters and stays one word in DOS form; with "Y" it is a
  // word of its own and arrives as a host path. In the last row the host shell must neither run
  // $(true) nor split at the semicolon or the ampersand.
  const Case cases[] = {
      {"/R", "N", "LETTER.TXT", "[/RD:\\DOCS\\LETTER.TXT]"},
      {"/R", "Y", "LETTER.TXT", "[/R][" + hostFile("DOCS") + "/LETTER.TXT]"},
      {"$(true);", "N", "A&B`X`.TXT", "[$(true);D:\\DOCS\\A&B`X`.TXT]"},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"", "NOSWAP"}) {
      SCOPED_TRACE(std::string(c.parameters) + c.space + " " + mode);
      putLink(c.document, "D:\\DOCS", "D:\\WP\\WP.EXE", c.parameters, c.space);
      fs::remove(hostFile("calls.txt"));
      shell->SwapMode = mode;
      console.pushKey(keys::kEnter);
      shell->RunLoopStop = false;
      LinkRunLoop(*shell);
      EXPECT_EQ(runCalls(), c.arguments);
    }
  }
}

}  // namespace
