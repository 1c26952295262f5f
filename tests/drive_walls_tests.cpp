// The drives are the walls: no change (create, write, erase, rename,
// attributes, date) follows another user's symbolic link at any component of
// a name, a link swapped in after the check is refused by the open itself,
// a handle opened for reading changes no date, and no write makes a host
// file of 4 GiB or more.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_drive.hpp"

namespace {

namespace fs = std::filesystem;
using dos::Error;

constexpr uid_t kOtherUser = 65534;

class DriveWalls : public TempDrive {
 protected:
  // outside/a/b/f.txt is the file no change may reach; the links lead into
  // that tree from the first, a middle and the last component of a name.
  void plantTree(bool othersLinks) {
    for (const char* name : {"outside", "l1", "d2", "d3", "mine.txt"}) fs::remove_all(host(name));
    write("outside/a/b/f.txt", "victim");
    write("mine.txt", "mine");
    mkdir("d2");
    mkdir("d3/b3");
    plant(host("outside/a"), "l1", othersLinks);
    plant(host("outside/a/b"), "d2/l2", othersLinks);
    plant(host("outside/a/b/f.txt"), "d3/b3/l3", othersLinks);
  }
  void plant(const std::string& target, const std::string& name, bool othersLink) {
    ASSERT_EQ(::symlink(target.c_str(), host(name).c_str()), 0);
    if (othersLink) {
      ASSERT_EQ(::lchown(host(name).c_str(), kOtherUser, kOtherUser), 0);
    }
  }
  // What the outside tree holds: each entry with its mode, files with their bytes.
  std::string outside() const {
    std::string out;
    for (const auto& entry : fs::recursive_directory_iterator(host("outside"))) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      std::string name = fs::relative(entry.path(), host("outside")).string();
      out += name + " " + std::to_string(st.st_mode & 07777);
      if (entry.is_regular_file()) out += " [" + read("outside/" + name) + "]";
      out += "\n";
    }
    return out;
  }
};

// A change: what it does to the file `name` names, or to a new name `fresh`
// in the same directory.
struct Change {
  const char* what;
  bool followsLastName;  // also a link that is the name's last component leads it
  std::function<Error(dos::Dos&, const std::string& name, const std::string& fresh)> make;
};

const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"open for writing", true,
       [](dos::Dos& d, const std::string& name, const std::string&) {
         dos::Handle h = -1;
         Error e = d.open(name, dos::OpenMode::kReadWrite, h);
         if (dos::Ok(e)) BestEffort(d.close(h));
         return e;
       }},
      {"create", false,
       [](dos::Dos& d, const std::string&, const std::string& fresh) {
         dos::Handle h = -1;
         Error e = d.create(fresh, 0, h);
         if (dos::Ok(e)) BestEffort(d.close(h));
         return e;
       }},
      {"erase", false,
       [](dos::Dos& d, const std::string& name, const std::string&) { return d.erase(name); }},
      {"rename away", false,
       [](dos::Dos& d, const std::string& name, const std::string&) {
         return d.rename(name, "D:\\AWAY.TXT");
       }},
      {"rename into", false,
       [](dos::Dos& d, const std::string&, const std::string& fresh) {
         return d.rename("D:\\MINE.TXT", fresh);
       }},
      {"replace into", false,
       [](dos::Dos& d, const std::string& name, const std::string&) {
         return d.replace("D:\\MINE.TXT", name);
       }},
      {"attributes", true,
       [](dos::Dos& d, const std::string& name, const std::string&) {
         return d.setAttributes(name, dos::attr::kReadOnly);
       }},
      {"make directory", false,
       [](dos::Dos& d, const std::string&, const std::string& fresh) {
         return d.makeDirectory(fresh);
       }},
      {"save over", true,
       [](dos::Dos& d, const std::string& name, const std::string&) {
         dos::Handle h = -1;
         Error e = d.beginReplace(name, "PENDING.$$$", h);
         if (!dos::Ok(e)) return e;
         std::uint32_t done = 0;
         BestEffort(d.write(h, "new", 3, done));
         return d.commitReplace(h);
       }},
  };
  return changes;
}

struct Place {
  const char* where;
  const char* name;   // the file through the link
  const char* fresh;  // a new name beside it; nullptr when the link is the name itself
};

const Place kPlaces[] = {
    {"first component", "D:\\L1\\B\\F.TXT", "D:\\L1\\B\\NEW"},
    {"middle component", "D:\\D2\\L2\\F.TXT", "D:\\D2\\L2\\NEW"},
    {"last component", "D:\\D3\\B3\\L3", nullptr},
};

TEST_F(DriveWalls, NoChangeFollowsAnotherUsersLinkAtAnyComponent) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  for (const Place& place : kPlaces) {
    for (const Change& change : Changes()) {
      if (place.fresh == nullptr && !change.followsLastName) continue;
      SCOPED_TRACE(std::string(change.what) + " through a link at the " + place.where);
      plantTree(true);
      std::string before = outside();
      EXPECT_EQ(change.make(*dos, place.name, place.fresh ? place.fresh : ""),
                Error::kAccessDenied);
      EXPECT_EQ(outside(), before);
      // Reading through the link works.
      dos::Handle h = -1;
      EXPECT_EQ(dos->open(place.name, dos::OpenMode::kRead, h), Error::kOk);
      if (h < 0) continue;
      char bytes[8] = {};
      std::uint32_t done = 0;
      EXPECT_EQ(dos->read(h, bytes, sizeof bytes, done), Error::kOk);
      EXPECT_EQ(std::string(bytes, done), "victim");
      // ... but its handle changes no date.
      EXPECT_EQ(dos->setFileTime(h, 0x5E25, 0x290F), Error::kAccessDenied);
      EXPECT_EQ(dos->close(h), Error::kOk);
      EXPECT_EQ(outside(), before);
    }
  }
}

TEST_F(DriveWalls, LinksOfTheUserOrRootLeadWhereTheyPoint) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.where);
    plantTree(false);
    dos::Handle h = -1;
    ASSERT_EQ(dos->open(place.name, dos::OpenMode::kReadWrite, h), Error::kOk);
    std::uint32_t done = 0;
    EXPECT_EQ(dos->write(h, "V", 1, done), Error::kOk);
    EXPECT_EQ(dos->setFileTime(h, 0x5E25, 0x290F), Error::kOk);
    EXPECT_EQ(dos->close(h), Error::kOk);
    EXPECT_EQ(read("outside/a/b/f.txt"), "Victim");
    if (place.fresh != nullptr) {
      EXPECT_EQ(dos->makeDirectory(place.fresh), Error::kOk);
      EXPECT_TRUE(fs::is_directory(host("outside/a/b/NEW")));
    }
  }
}

// The check and the open are two steps: a link put in between, at the last
// name or at a directory, is refused by the open itself.
TEST_F(DriveWalls, AWriteOpenRefusesALinkSwappedInAfterTheCheck) {
  struct Swap {
    const char* what;
    const char* replaced;  // host name that becomes a link
    const char* target;    // what the link leads to
  };
  for (Swap swap :
       {Swap{"the file", "dir/f.txt", "outside/f.txt"}, Swap{"its directory", "dir", "outside"}}) {
    SCOPED_TRACE(swap.what);
    fs::remove_all(host("dir"));
    fs::remove_all(host("aside"));
    fs::remove_all(host("outside"));
    write("dir/f.txt", "mine");
    write("outside/f.txt", "victim");
    dos->afterLinkCheck = [&](const std::string&) {
      fs::rename(host(swap.replaced), host("aside"));
      fs::create_symlink(host(swap.target), host(swap.replaced));
    };
    dos::Handle h = -1;
    EXPECT_EQ(dos->open("D:\\DIR\\F.TXT", dos::OpenMode::kWrite, h), Error::kAccessDenied);
    if (h >= 0) {
      std::uint32_t done = 0;
      EXPECT_EQ(dos->write(h, "overwritten", 11, done), Error::kOk);
      EXPECT_EQ(dos->close(h), Error::kOk);
    }
    dos->afterLinkCheck = nullptr;
    EXPECT_EQ(read("outside/f.txt"), "victim");
  }
}

TEST_F(DriveWalls, NoWriteMakesAFileOf4GiB) {
  write("BIG", "");
  dos::Handle h = -1;
  ASSERT_EQ(dos->open("D:\\BIG", dos::OpenMode::kReadWrite, h), Error::kOk);
  struct Case {
    std::uint32_t at;
    std::uint32_t count;
    std::uint32_t written;
  };
  // The last byte a DOS file can have is at FFFFFFFEh.
  for (Case c : {Case{0xFFFFFFF0u, 32, 15}, Case{0xFFFFFFFEu, 2, 1}, Case{0xFFFFFFFFu, 1, 0},
                 Case{0xFFFFFFF0u, 8, 8}}) {
    SCOPED_TRACE(c.at);
    ASSERT_EQ(dos->seek(h, c.at), Error::kOk);
    std::string bytes(c.count, 'x');
    std::uint32_t done = 99;
    EXPECT_EQ(dos->write(h, bytes.data(), c.count, done), Error::kOk);
    EXPECT_EQ(done, c.written);
    struct stat st {};
    ASSERT_EQ(::stat(host("BIG").c_str(), &st), 0);
    EXPECT_LE(st.st_size, static_cast<off_t>(UINT32_MAX));
  }
  EXPECT_EQ(dos->close(h), Error::kOk);
  // The file is still a DOS file: it opens.
  ASSERT_EQ(dos->open("D:\\BIG", dos::OpenMode::kRead, h), Error::kOk);
  std::uint32_t size = 0;
  EXPECT_EQ(dos->fileSize(h, size), Error::kOk);
  EXPECT_EQ(size, UINT32_MAX);
  EXPECT_EQ(dos->close(h), Error::kOk);
}

}  // namespace
