/*
 * Exercises the mapping from game file names, given in CP932 with either slash, to files below one
 * host folder. map_game_path turns a name into UTF-8 parts, and the files it names need not exist.
 * HostFiles matches names to real entries ignoring case, and reads, lists, writes or removes what
 * it finds; a name that climbs above the root fails. The fixture gives each test a temporary
 * folder of its own.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/platform/temp_folder.h"

namespace kivra::platform {
namespace {

using testing::TempFolder;

// CP932 names whose second byte is 0x5C, the byte of "\".
const std::string hyo = "\x95\x5c";          // 表
const std::string hyoji = "\x95\x5c\x8e\xa6";  // 表示
const std::string so = "\x83\x5c";            // ソ

TEST(MapGamePath, SplitsOnSeparatorsOutsideDoubleByteCharacters) {
  // Empty parts and . vanish, and .. drops the part before it, so a\b\..\c becomes a, c. The last
  // row drops its only part and leaves an empty list, which is still a success and not a refusal.
  struct Case {
    std::string name;
    std::vector<std::string> parts;
  } cases[] = {
      {"bg01.png", {"bg01.png"}},
      {"cg\\ev\\ev01.png", {"cg", "ev", "ev01.png"}},
      {"cg/ev\\ev01.png", {"cg", "ev", "ev01.png"}},
      {hyo + ".txt", {"表.txt"}},
      {hyoji + "\\" + so + "\\a.txt", {"表示", "ソ", "a.txt"}},
      {"a\\\\b\\.\\c", {"a", "b", "c"}},
      {"a\\b\\..\\c", {"a", "c"}},
      {"a\\", {"a"}},
      {"", {}},
      {"a\\..", {}},
  };
  for (const auto& c : cases) {
    auto parts = map_game_path(c.name);
    ASSERT_TRUE(parts) << c.name;
    EXPECT_EQ(*parts, c.parts) << c.name;
  }
}

TEST(MapGamePath, RefusesNamesThatLeaveTheRootOrDoNotConvert) {
  // In a\..\..\x the first .. returns to the root and the second has nothing left to drop, so the
  // name is refused. The explicit length 3 keeps the bytes from the NUL on; without it the string
  // would be just "a", a valid name.
  const std::string refused[] = {
      "/etc/passwd",           // absolute (host form)
      "\\windows\\x",          // absolute (drive-relative)
      "C:\\x",                 // drive letter
      "c:x",                   // drive-relative
      "\\\\server\\share\\x",  // UNC
      "..\\x",                 // above the root
      "a\\..\\..\\x",          // above the root after a detour
      "a\\..\\..",
      std::string("a\0b", 3),  // embedded NUL
      "\x81",                  // lead byte without its trail byte
      "\x85\x40.txt",          // a double-byte code with no character
      "file.txt:stream",       // alternate data stream syntax
  };
  for (const auto& name : refused) EXPECT_FALSE(map_game_path(name)) << name;
}

TEST(HostFilesWithoutRoot, RefuseEveryName) {
  // An empty root means no access at all, not the host's root or the working directory; even the
  // empty name, which elsewhere means the root folder itself, is refused.
  HostFiles none("");
  EXPECT_FALSE(none.resolve("etc\\passwd"));
  EXPECT_FALSE(none.resolve(""));
  EXPECT_FALSE(none.resolve_for_write("tmp\\x"));
  EXPECT_FALSE(none.list(""));
  EXPECT_FALSE(none.set_current_folder("etc"));
}

class HostFilesTest : public ::testing::Test {
protected:
  // The two files in pick differ only in case, so the temporary folder has to be on a
  // case-sensitive file system for both to exist.
  void SetUp() override {
    dir.put("BG01.PNG", "png");
    dir.put("Data/Sub/File.TXT", "text");
    dir.put("表.txt", "hyo");
    dir.put("表示/ソ/a.txt", "deep");
    dir.put("pick/a.txt", "lower");
    dir.put("pick/A.TXT", "upper");
  }
  // dir must stay declared before files: members are built in this order, and files takes its root
  // from dir.path(). SetUp adds the entries only afterwards.
  TempFolder dir;
  HostFiles files{dir.path()};
};

TEST_F(HostFilesTest, ResolvesEachComponentIgnoringCase) {
  struct Case {
    std::string name, host;
  } cases[] = {
      {"bg01.png", "BG01.PNG"},
      {"BG01.PNG", "BG01.PNG"},
      {"data\\sub\\file.txt", "Data/Sub/File.TXT"},
      {"DATA/SUB/FILE.TXT", "Data/Sub/File.TXT"},
      {".\\data\\..\\Bg01.png", "BG01.PNG"},
      {hyo + ".TXT", "表.txt"},
      {hyoji + "\\" + so + "\\A.txt", "表示/ソ/a.txt"},
      {"pick\\a.txt", "pick/a.txt"},  // the exact name wins over a case variant
      {"pick\\A.TXT", "pick/A.TXT"},
      {"pick\\A.txt", "pick/A.TXT"},  // no exact match: the first in byte order
  };
  for (const auto& c : cases) EXPECT_EQ(files.resolve(c.name), dir / c.host) << c.name;
  EXPECT_EQ(files.read(hyo + ".txt"), std::vector<std::uint8_t>({'h', 'y', 'o'}));
  EXPECT_FALSE(files.resolve("missing.png"));
  EXPECT_FALSE(files.resolve("data\\missing\\file.txt"));
  // This spells a file that exists, by going up from the root and back in through the folder's own
  // name. It must still fail: passing above the root is refused wherever the path ends.
  EXPECT_FALSE(files.resolve("..\\" + dir.path().substr(dir.path().rfind('/') + 1) + "\\BG01.PNG"));
}

TEST_F(HostFilesTest, CachedListingsFollowChangesOfTheFolder) {
  // An old folder's listing is kept; any change of its time reads it again.
  auto set_folder_time = [&](time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.path().c_str(), times, 0), 0);
  };
  // Set times let the test decide when the folder's time changes, rather than depend on how finely
  // the file system records it.
  set_folder_time(1000000000);
  EXPECT_EQ(files.resolve("bg01.png"), dir / "BG01.PNG");
  EXPECT_FALSE(files.resolve("bg02.png"));
  std::filesystem::rename(dir / "BG01.PNG", dir / "Bg02.Png");
  // The time moves by 500 s, so the listing read under the first time no longer counts and both
  // names are looked up afresh.
  set_folder_time(1000000500);
  EXPECT_FALSE(files.resolve("bg01.png"));
  EXPECT_EQ(files.resolve("BG02.PNG"), dir / "Bg02.Png");
  HostFiles copy = files;  // copies share the cache and see the same disk
  EXPECT_EQ(copy.resolve("bg02.png"), dir / "Bg02.Png");
}

TEST_F(HostFilesTest, QueriesAndListing) {
  EXPECT_TRUE(files.exists("bg01.png"));
  EXPECT_FALSE(files.exists("bg02.png"));
  EXPECT_TRUE(files.is_folder("data\\SUB"));
  EXPECT_FALSE(files.is_folder("bg01.png"));
  EXPECT_EQ(files.size("data\\sub\\file.txt"), 4u);
  EXPECT_FALSE(files.size("data"));  // folders have no file size
  EXPECT_FALSE(files.read("data"));

  auto entries = files.list("");
  ASSERT_TRUE(entries);
  // Byte order puts B, D and p before the UTF-8 lead byte of 表; after that shared character, the .
  // of 表.txt sorts before 示.
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  // Sorted by host name; names come back in CP932.
  EXPECT_EQ(names, (std::vector<std::string>{"BG01.PNG", "Data", "pick", hyo + ".txt", hyoji}));
  EXPECT_FALSE((*entries)[0].is_folder);
  EXPECT_EQ((*entries)[0].size, 3u);
  EXPECT_TRUE((*entries)[1].is_folder);
  EXPECT_FALSE(files.list("bg01.png"));
}

TEST_F(HostFilesTest, CurrentFolderIsWhereRelativeNamesStart) {
  ASSERT_TRUE(files.set_current_folder("DATA"));
  EXPECT_EQ(files.resolve("sub\\file.txt"), dir / "Data/Sub/File.TXT");
  EXPECT_EQ(files.resolve("..\\bg01.png"), dir / "BG01.PNG");
  EXPECT_FALSE(files.resolve("..\\..\\bg01.png"));
  EXPECT_FALSE(files.set_current_folder("nowhere"));
  EXPECT_FALSE(files.set_current_folder("bg01.png"));
  EXPECT_EQ(files.resolve("sub\\file.txt"), dir / "Data/Sub/File.TXT");  // unchanged by failures
}

TEST_F(HostFilesTest, WritesMakeAndRemove) {
  EXPECT_TRUE(files.write("data\\new.dat", std::string_view("abc")));
  EXPECT_EQ(dir.get("Data/new.dat"), "abc");
  EXPECT_TRUE(files.write("DATA\\NEW.DAT", std::string_view("replaced")));  // matches the existing file
  // The file keeps its first spelling on disk; a separate NEW.DAT would have left abc here.
  EXPECT_EQ(dir.get("Data/new.dat"), "replaced");
  EXPECT_TRUE(files.write(hyo + "2.txt", std::string_view("x")));
  EXPECT_EQ(dir.get("表2.txt"), "x");

  EXPECT_FALSE(files.write("nofolder\\a.dat", std::string_view("x")));  // folders are not made
  EXPECT_FALSE(files.write("..\\escape.dat", std::string_view("x")));
  EXPECT_FALSE(files.write("data", std::string_view("x")));  // a folder is not overwritten
  EXPECT_FALSE(files.write("", std::string_view("x")));

  EXPECT_TRUE(files.make_folder("save"));
  EXPECT_TRUE(files.make_folder("SAVE"));  // exists already
  EXPECT_TRUE(files.is_folder("save"));
  EXPECT_FALSE(files.make_folder("a\\b"));
  EXPECT_FALSE(files.make_folder("bg01.png"));

  EXPECT_FALSE(files.remove("data"));  // not empty
  EXPECT_TRUE(files.remove("data\\NEW.dat"));
  EXPECT_FALSE(files.exists("data\\new.dat"));
  EXPECT_TRUE(files.remove("save"));
  EXPECT_FALSE(files.remove(""));
  EXPECT_FALSE(files.remove("."));
  EXPECT_FALSE(files.remove("missing"));
}

TEST_F(HostFilesTest, ACrashBeforeTheRenameKeepsThePreviousFile) {
  dir.put("save.dat", "previous contents");
  // The write runs in a forked child so that it can die halfway while the parent lives on to look
  // at the disk.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HostFiles own(dir.path());
    // _exit ends the child at once, without destructors or exit handlers, so nothing gets to tidy
    // up. Status 0 can come only from this hook: if write returned, the child would leave with 1.
    own.set_before_rename_hook([] { ::_exit(0); });  // dies with the new file complete but unnamed
    own.write("save.dat", std::string_view("new contents that never land"));
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the hook did not run";
  EXPECT_EQ(dir.get("save.dat"), "previous contents");

  // A write after the interrupted one must work, whatever the child left in the folder.
  EXPECT_TRUE(files.write("save.dat", std::string_view("next")));
  EXPECT_EQ(dir.get("save.dat"), "next");
}

}  // namespace
}  // namespace kivra::platform
