// Deleting a menu item: the question, the erase, and the attributes kept.
#include "items/choosers.hpp"
#include "items_support.hpp"

namespace {

using ItemDeletionTest = ItemsFixture;

// DeleteItem gets an empty path here, so it first shows its own list. The script is read in order:
// Enter picks the single item, the snapshot runs while the question waits, and "y" answers it. The
// file is hidden and read-only, so the erase has to get past both attributes.
TEST_F(ItemDeletionTest, YesErasesTheItemFile) {
  putItem({"GAMES", "WP", "EXE", "", "", "", ""});
  // Hidden needs extended attributes; the checks that rely on it ask attributesKept().
  dos::BestEffort(
      shell->dos.setAttributes("D:\\GAMES.ZLM", dos::attr::kHidden | dos::attr::kReadOnly));
  std::string question;
  console.pushKey(keys::kEnter);
  snapshot(question);
  console.pushKey(keys::Char('y'));
  DeleteItem(*shell, "");
  EXPECT_TRUE(Has(question, " ATTENTION "));
  EXPECT_TRUE(Has(question, " Menu Item \"GAMES\" is to be DELETED "));
  EXPECT_TRUE(Has(question, " Should I Delete It? (Y, N, ESC) "));
  EXPECT_FALSE(hostExists("GAMES.ZLM"));
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_FALSE(shell->crt.mouse.pickListMouse);
}

TEST_F(ItemDeletionTest, NoOrEscKeepsTheFileWithItsAttributes) {
  for (BiosKey answer : {keys::Char('n'), keys::kEsc}) {
    putItem({"GAMES", "WP", "EXE", "", "", "", ""});
    // Hidden needs extended attributes; the checks that rely on it ask attributesKept().
    dos::BestEffort(shell->dos.setAttributes(
        "D:\\GAMES.ZLM", dos::attr::kHidden | dos::attr::kReadOnly | dos::attr::kSystem));
    // Read back instead of assumed, since the drive may not keep the attributes just asked for.
    std::uint8_t before = attributesOf("GAMES.ZLM");
    std::string bytes = readHostFile("GAMES.ZLM");
    console.pushKey(keys::kEnter);  // Enter is not an answer: the box waits on
    console.pushKey(answer);
    DeleteItem(*shell, "D:\\GAMES.ZLM");
    EXPECT_TRUE(console.exhausted());
    EXPECT_EQ(attributesOf("GAMES.ZLM"), before);
    EXPECT_EQ(readHostFile("GAMES.ZLM"), bytes);
  }
}

// Esc is the whole script, so the deletion has to end at the password prompt, before any question
// about erasing.
TEST_F(ItemDeletionTest, PasswordEscLeavesTheFileAlone) {
  putItem({"GAMES", "WP", "EXE", "", "", "", "pw"});
  std::uint8_t before = attributesOf("GAMES.ZLM");
  console.pushKey(keys::kEsc);
  DeleteItem(*shell, "D:\\GAMES.ZLM");
  EXPECT_TRUE(hostExists("GAMES.ZLM"));
  EXPECT_EQ(attributesOf("GAMES.ZLM"), before);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(ItemDeletionTest, RefusedEraseIsReportedAndAVanishedFileIsNot) {
  putItem({"GAMES", "WP", "EXE", "", "", "", ""});
  // The hook refuses the erase alone; kOk lets the other operations go ahead as usual.
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kErase ? dos::Error::kAccessDenied : dos::Error::kOk;
  };
  std::string box;
  console.pushKey(keys::Char('y'));
  snapshot(box);
  console.pushKey(keys::kEnter);
  DeleteItem(*shell, "D:\\GAMES.ZLM");
  EXPECT_TRUE(Has(box, " Disk Write Error! The disk may be write-protected."));
  EXPECT_TRUE(hostExists("GAMES.ZLM"));
  shell->dos.fault = nullptr;

  // The file is removed while the question is on the screen, after DeleteItem has found it. The
  // script holds no key for a box, because a file that is already gone counts as deleted.
  console.pushAction([&] { std::remove(hostFile("GAMES.ZLM").c_str()); });
  console.pushKey(keys::Char('y'));
  DeleteItem(*shell, "D:\\GAMES.ZLM");
  EXPECT_TRUE(console.exhausted()) << "no box for a file that went away";
}

TEST_F(ItemDeletionTest, DeletingTheLastItemLeadsToTheNoItemBox) {
  putItem({"GAMES", "WP", "EXE", "", "", "", ""});
  console.pushKey(keys::kEnter);
  console.pushKey(keys::Char('y'));
  // Set beforehand so that the check after the first call means something: emptying the list does
  // not stop the run loop, but finding it empty on the next call does.
  shell->RunLoopStop = false;
  DeleteItem(*shell, "");
  EXPECT_FALSE(shell->RunLoopStop);
  std::string box;
  snapshot(box);
  console.pushKey(keys::kEnter);
  DeleteItem(*shell, "");
  EXPECT_TRUE(Has(box, " No Menu Item! Use the \"SETUP\" option. "));
  EXPECT_TRUE(shell->RunLoopStop);
}

// Down moves from A to B, so Alt+D must act on the highlighted item and leave A alone.
TEST_F(ItemDeletionTest, AltDInTheRunListDeletesAndTheRunListComesBack) {
  putItem({"A", "WP", "EXE", "", "", "", ""});
  putItem({"B", "WP", "EXE", "", "", "", ""});
  console.pushKey(keys::kDown);
  console.pushKey(keys::kAltD);
  console.pushKey(keys::Char('y'));
  EXPECT_EQ(RunChooser(*shell), "EXTRA");
  EXPECT_TRUE(hostExists("A.ZLM"));
  EXPECT_FALSE(hostExists("B.ZLM"));
}

// The title ends at the last dot, not the first, and a name without a dot comes back unchanged.
TEST_F(ItemDeletionTest, TitleOfFileName) {
  EXPECT_EQ(TitleOfFileName("GAMES.ZLM"), "GAMES");
  EXPECT_EQ(TitleOfFileName("NODOT"), "NODOT");
  EXPECT_EQ(TitleOfFileName("A.B.ZLM"), "A.B");  // a damaged title, shown whole
}

}  // namespace
