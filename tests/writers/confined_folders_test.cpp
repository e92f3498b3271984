// Host paths for script names, and the folders file steps may change.
#include "platform/confined_folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_pictures.h"

namespace kivra::platform {
namespace {

namespace fs = std::filesystem;
using writers::testing::TempFolder;

// The temporary stream closes at the end of the statement, so the file is complete before the next
// line runs.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Member order matters: the paths are built from tmp, which must come first and is destroyed last.
// The game path is handed to ConfinedFolders before the constructor body creates that folder.
struct Folders {
  TempFolder tmp;
  fs::path game = tmp.path / "Game";
  fs::path save = tmp.path / "Save";
  fs::path outside = tmp.path / "Outside";
  ConfinedFolders folders{game.string()};
  Folders() {
    fs::create_directories(game / "Data");
    fs::create_directories(save);
    fs::create_directories(outside);
    touch(game / "Data" / "BG01.PNG");
    folders.allow(save.string());
  }
};

TEST(ConfinedFolders, NamesMatchExistingComponentsIgnoringCase) {
  Folders f;
  struct Case {
    const char* name;
    fs::path want;
  } cases[] = {
      {"data\\bg01.png", f.game / "Data" / "BG01.PNG"},
      {"Data\\BG01.PNG", f.game / "Data" / "BG01.PNG"},
      {"data\\new\\file.txt", f.game / "Data" / "new" / "file.txt"},  // missing part as written
      {"data\\.\\x\\..\\bg01.png", f.game / "Data" / "BG01.PNG"},
      {"", f.game},
      {"data\\", f.game / "Data"},
  };
  // Data holds no x, yet x\.. cancels out and the name still resolves.
  for (const auto& c : cases) {
    auto host = f.folders.host_path(c.name);
    ASSERT_TRUE(host) << c.name;
    EXPECT_EQ(*host, c.want.string()) << c.name;
  }
  // An absolute name, lower-cased as scripts pass them, still finds the folder.
  std::string lowered = f.save.string();
  // The cast matters: std::tolower is undefined for negative values, which a plain char may hold.
  for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (char& ch : lowered)
    if (ch == '/') ch = '\\';
  auto host = f.folders.host_path(lowered + "\\slot1.dat");
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, (f.save / "slot1.dat").string());
}

TEST(ConfinedFolders, WritesStayInsideTheGameAndAllowedFolders) {
  Folders f;
  fs::create_symlink(f.outside, f.game / "link");
  std::string outside_name = f.outside.string() + "/x";
  struct Case {
    std::string name;
    bool allowed;
  } cases[] = {
      {"save\\shot.png", true},
      {"data\\..\\shot.png", true},
      {"..\\shot.png", false},
      {"data\\..\\..\\shot.png", false},
      {"..\\game\\shot.png", true},  // back in through the folder's own name (case matched)
      {"..\\save\\slot.dat", true},   // the allowed save folder beside it
      {"..\\outside\\x", false},
      {outside_name, false},
      {"\\etc\\passwd", false},
      {"link\\x", false},            // through a link that leads outside
      {"c:\\windows\\x", false},     // drive letters name nothing here
  };
  // The verdict depends on where the name leads, not on whether the file exists. The first name
  // means a save folder inside Game, which does not exist; the Save folder beside it needs the
  // ..\save form.
  for (const auto& c : cases)
    EXPECT_EQ(f.folders.writable_path(c.name).has_value(), c.allowed) << c.name;
  // Lifting the confinement opens places outside, but a drive letter still gives no path.
  f.folders.set_unconfined(true);
  EXPECT_TRUE(f.folders.writable_path("..\\outside\\x"));
  EXPECT_FALSE(f.folders.writable_path("c:\\x"));
}

TEST(ConfinedFolders, NamesThatDoNotConvertAreRefused) {
  Folders f;
  EXPECT_FALSE(f.folders.host_path("\x81"));  // a lead byte without its trail
  // The explicit length 11 carries the zero byte and what follows it; without it the view would
  // end at "save", an ordinary name.
  EXPECT_FALSE(f.folders.host_path(std::string_view("save\0\\..\\..", 11)));
  // With an empty base even a plain name has nothing to be resolved against.
  ConfinedFolders no_base{""};
  EXPECT_FALSE(no_base.host_path("x"));
  EXPECT_FALSE(no_base.writable_path("x"));
}

TEST(FileSteps, CopyReplacesDeleteTakesOnlyFilesFolderRemovalOnlyWhenEmpty) {
  Folders f;
  fs::path a = f.game / "a.txt", b = f.game / "b.txt";
  std::ofstream(a) << "new";
  std::ofstream(b) << "old";
  EXPECT_TRUE(copy_host_file(a.string(), b.string()));
  EXPECT_EQ(writers::testing::read_file(b), std::vector<std::uint8_t>({'n', 'e', 'w'}));
  // Neither a missing source nor a missing target folder may succeed, and b must keep the earlier
  // copy, so a failed copy does not empty its target.
  EXPECT_FALSE(copy_host_file((f.game / "none").string(), b.string()));
  EXPECT_FALSE(copy_host_file(a.string(), (f.game / "no" / "b").string()));
  EXPECT_EQ(writers::testing::read_file(b), std::vector<std::uint8_t>({'n', 'e', 'w'}));

  // The order carries the test: Data is refused as a file, then refused as a folder that holds
  // something, and goes only once BG01.PNG is deleted.
  EXPECT_FALSE(remove_host_file((f.game / "Data").string()));  // a folder
  EXPECT_TRUE(fs::exists(f.game / "Data"));
  EXPECT_FALSE(remove_empty_host_folder((f.game / "Data").string()));  // holds a file
  EXPECT_TRUE(remove_host_file((f.game / "Data" / "BG01.PNG").string()));
  EXPECT_TRUE(remove_empty_host_folder((f.game / "Data").string()));
  EXPECT_FALSE(fs::exists(f.game / "Data"));

  EXPECT_TRUE(make_host_folder((f.game / "n").string()));
  EXPECT_TRUE(make_host_folder((f.game / "n").string()));  // already there
  // An existing folder counts as success, but a file of that name does not.
  EXPECT_FALSE(make_host_folder((f.game / "a.txt").string()));
}

}  // namespace
}  // namespace kivra::platform
