// Short aliases: host names the DOS side cannot hold as they are, seen as
// "NAME~N" names that stay the same for the same directory contents.
#include <regex>
#include <set>

#include "support/temp_drive.hpp"

namespace {

using dos::Error;

class ShortNames : public TempDrive {
 protected:
  std::set<std::string> find(const std::string& pattern) {
    std::set<std::string> names;
    dos::FindData data;
    for (Error e = dos->findFirst(pattern, dos::attr::kDirectory, data); e == Error::kOk;
         e = dos->findNext(data)) {
      EXPECT_TRUE(names.insert(data.name).second) << data.name;
    }
    return names;
  }
  std::string readThrough(const std::string& dosName) {
    dos::Handle h = -1;
    if (dos->open(dosName, dos::OpenMode::kRead, h) != Error::kOk) return "(cannot open)";
    char buffer[64];
    std::uint32_t done = 0;
    EXPECT_EQ(dos->read(h, buffer, sizeof buffer, done), Error::kOk);
    EXPECT_EQ(dos->close(h), Error::kOk);
    return std::string(buffer, done);
  }
};

const char* const kIvan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";  // Иван
const char* const kUser = "\xE7\x94\xA8\xE6\x88\xB7";          // 用户
const char* const kEuro = "\xE2\x82\xAC";                      // €

TEST_F(ShortNames, NamesWithoutACodePage437FormGetStableAliases) {
  write(std::string(kIvan) + "/menus/ITEM.ZLM", "item");
  mkdir(kUser);
  write(std::string(kEuro) + "uro.txt", "euro");
  write("URO~1.TXT", "a real name");  // taken: the alias steps past it

  std::set<std::string> seen = find("*.*");
  EXPECT_EQ(seen.count("URO~1.TXT"), 1u);
  EXPECT_EQ(seen.count("URO~2.TXT"), 1u);
  EXPECT_EQ(readThrough("uro~2.txt"), "euro");
  EXPECT_EQ(readThrough("URO~1.TXT"), "a real name");
  // Names of which nothing can be shown: four hex digits stand for them.
  std::regex hashed("[0-9A-F]{4}~1");
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [&](const std::string& n) { return std::regex_match(n, hashed); }),
            2);

  // The home under such a name has a DOS form that leads back to it, also as
  // the working directory of a new run.
  std::string menus = host(std::string(kIvan) + "/menus");
  std::string dosMenus = dos->dosPath(menus);
  ASSERT_TRUE(std::regex_match(dosMenus, std::regex(R"(D:\\[0-9A-F]{4}~1\\MENUS)"))) << dosMenus;
  EXPECT_EQ(dos->hostPath(dosMenus), menus);
  makeDos(menus);
  EXPECT_EQ(dos->currentDirectory(), dosMenus);
  EXPECT_EQ(readThrough("ITEM.ZLM"), "item");
  EXPECT_EQ(dos->changeDirectory("..\\.."), Error::kOk);
  EXPECT_EQ(dos->changeDirectory(dosMenus), Error::kOk);

  // The same on another run, and a later name that needs an alias takes the
  // next free one without moving the earlier ones.
  write(std::string(kEuro) + kEuro + "uro.txt", "more");
  makeDos();
  std::set<std::string> again = find("*.*");
  EXPECT_EQ(again.size(), seen.size() + 1);
  for (const std::string& name : seen) EXPECT_EQ(again.count(name), 1u) << name;
  EXPECT_EQ(readThrough("URO~2.TXT"), "euro");
  EXPECT_EQ(readThrough("URO~3.TXT"), "more");
  EXPECT_EQ(dos->dosPath(menus), dosMenus);
}

// An option that names such a directory reaches the DOS side as its DOS
// path, aliases and all, so it can be the home; a name that is not there
// keeps "?" for what the code page lacks and names nothing.
TEST_F(ShortNames, AnArgumentNamingAnAliasedDirectoryIsItsDosPath) {
  mkdir(std::string(kIvan) + "/menus");
  std::string dosMenus = dos->dosPath(host(std::string(kIvan) + "/menus"));
  ASSERT_TRUE(std::regex_match(dosMenus, std::regex(R"(D:\\[0-9A-F]{4}~1\\MENUS)"))) << dosMenus;
  EXPECT_EQ(dos->dosArgument("/P=" + host(std::string(kIvan) + "/menus")), "/P=" + dosMenus);
  EXPECT_EQ(dos->dosArgument(std::string("/p=") + kIvan + "/menus"), "/p=" + dosMenus);  // relative
  EXPECT_EQ(dos->dosArgument(host(kIvan)), dosMenus.substr(0, dosMenus.rfind('\\')));
  EXPECT_EQ(dos->dosArgument(std::string("/L=") + kEuro + ".dbf"), "/L=?.dbf");
  EXPECT_EQ(dos->changeDirectory(dos->dosArgument(host(kIvan) + "/none")), Error::kPathNotFound);
}

TEST_F(ShortNames, TheShortViewShowsEveryNameAs83) {
  struct Case {
    const char* host;
    const char* shortName;  // as the long view shows it too, when null
  };
  const Case cases[] = {
      {"LongName.Text", "LONGNA~1.TEX"},
      {"LongNameX.Text", "LONGNA~2.TEX"},
      {"a.b.c", "AB~1.C"},
      {".bashrc", "BASHRC~1"},
      {"my file.txt", "MYFILE~1.TXT"},
      {"x+y.txt", "X_Y~1.TXT"},
      {"ab.zlm", "AB.ZLM"},
      {"readme", "README"},
  };
  std::set<std::string> shortView;
  for (const Case& c : cases) {
    write(c.host, c.host);
    shortView.insert(c.shortName);
  }
  mkdir("Long Directory");
  shortView.insert("LONGDI~1");
  makeDos(host("Long Directory"));
  EXPECT_EQ(dos->currentDirectory(), "D:\\LONG DIRECTORY");
  EXPECT_EQ(find("D:\\*.*").count("LONGNAME.TEXT"), 1u);  // the shell keeps long names

  dos->setShortNames(true);
  EXPECT_EQ(dos->currentDirectory(), "D:\\LONGDI~1");
  EXPECT_EQ(find("D:\\*.*"), shortView);
  for (const Case& c : cases) {
    EXPECT_EQ(readThrough(std::string("D:\\") + c.shortName), c.host) << c.shortName;
  }
  EXPECT_EQ(dos->dosPath(host("Long Directory")), "D:\\LONGDI~1");
  EXPECT_EQ(dos->changeDirectory("D:\\LONGDI~1"), Error::kOk);

  dos->setShortNames(false);
  EXPECT_EQ(dos->currentDirectory(), "D:\\LONG DIRECTORY");
}

// Directories with names like the program's come and go beside its own while
// it runs: the DOS name it was given (its environment ends with it) leads to
// it the whole run. A new name takes the next free alias, never one another
// name had, even one that has gone; a new run numbers the names afresh.
TEST_F(ShortNames, AnAliasStaysWithItsNameWhileOthersComeAndGo) {
  write("zelmdos-m/HELLO.COM", "hello");
  dos->setShortNames(true);
  std::string program = dos->dosPath(host("zelmdos-m/HELLO.COM"));
  ASSERT_EQ(program, "D:\\ZELMDO~1\\HELLO.COM");
  for (const char* sibling : {"zelmdos-a", "zelmdos-b", "zelmdos-c"}) mkdir(sibling);
  EXPECT_EQ(readThrough(program), "hello");
  EXPECT_EQ(dos->dosPath(host("zelmdos-m/HELLO.COM")), program);
  std::set<std::string> listed = find("D:\\ZELMDO*.*");
  EXPECT_EQ(listed, (std::set<std::string>{"ZELMDO~1", "ZELMDO~2", "ZELMDO~3", "ZELMDO~4"}));
  std::string a = dos->dosPath(host("zelmdos-a"));
  std::filesystem::remove(host("zelmdos-a"));
  mkdir("zelmdos-0");
  EXPECT_EQ(dos->dosPath(host("zelmdos-0")), "D:\\ZELMDO~5");
  EXPECT_EQ(dos->changeDirectory(a), Error::kPathNotFound);  // gone, and its alias with it
  EXPECT_EQ(readThrough(program), "hello");

  makeDos();
  dos->setShortNames(true);
  EXPECT_EQ(dos->dosPath(host("zelmdos-0")), "D:\\ZELMDO~1");
  EXPECT_EQ(dos->dosPath(host("zelmdos-m")), "D:\\ZELMDO~4");
}

}  // namespace
