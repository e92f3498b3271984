/*
 * Drives the kvpack command line from inside the test process, then checks its exit code, its text
 * and the files it leaves. Packs made by one command are read back by another, or by the engine's
 * own PackTable, so that both sides have to agree on the format. Work is done in a temporary
 * folder per test. Exit code 0 is success, 1 a file that can't be used or an entry that fails, and
 * 2 a wrong command line.
 */
#include "tools/kvpack/kvpack_cli.h"

#include "engine/embedded_data.h"

#include "pack_test_support.h"
#include "resources/pack_scan.h"
#include "resources/pack_table.h"
#include "resources/pack_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kivra::kvpack {
namespace {

namespace fs = std::filesystem;

struct Run {
  int code;
  std::string out, err;
};

// Calls the tool's main function with string streams in place of the console, so the text can be
// searched and no program is started.
Run kvpack(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = kvpack_main(args, out, err);
  return {code, out.str(), err.str()};
}

class KvpackTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The test's name is part of the path, so tests of this fixture that run at the same time in
    // separate processes don't share a folder.
    dir = fs::temp_directory_path() /
          ("kivra_kvpack_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an aborted run may have left, since TearDown would not have run then.
    fs::remove_all(dir);
    fs::create_directories(dir / "game" / "KVBIN");
    fs::create_directories(dir / "game" / "bg");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const fs::path& p, const std::vector<std::uint8_t>& data) {
    // Binary mode keeps line-end bytes unchanged on Windows, where text mode would alter the pack.
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // A file that does not exist reads as empty, so comparing it with expected content fails without
  // a separate check.
  std::vector<std::uint8_t> read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), {});
  }
  std::string s(const fs::path& p) { return p.string(); }
  fs::path dir;
};

TEST_F(KvpackTest, CreateListExtractRoundTrip) {
  // The noise does not shrink and is listed as stored with equal sizes, 4000 and 4000; the 9000
  // equal letters are listed as zlib.
  auto noise = test::noise(4000);
  std::vector<std::uint8_t> text(9000, 'a');
  write(dir / "game" / "KVBIN" / "KvCfg.kbn", test::bytes_of("cfg"));
  write(dir / "game" / "bg" / "sky.png", noise);
  write(dir / "game" / "story.txt", text);
  auto made = kvpack({"create", s(dir / "out.kpf"), s(dir / "game")});
  ASSERT_EQ(made.code, 0) << made.err;

  auto listed = kvpack({"list", s(dir / "out.kpf")});
  ASSERT_EQ(listed.code, 0) << listed.err;
  EXPECT_NE(listed.out.find("      4000       4000 stored bg\\sky.png"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("kvbin\\kvcfg.kbn"), std::string::npos);
  EXPECT_NE(listed.out.find(" zlib   story.txt"), std::string::npos);

  auto got = kvpack({"extract", s(dir / "out.kpf"), s(dir / "x")});
  ASSERT_EQ(got.code, 0) << got.err;
  EXPECT_EQ(read(dir / "x" / "bg" / "sky.png"), noise);
  EXPECT_EQ(read(dir / "x" / "story.txt"), text);
  // Names are lower-cased when packed, so KVBIN/KvCfg.kbn comes back as kvbin/kvcfg.kbn. On a file
  // system that tells case apart, the old spelling would not be found.
  EXPECT_EQ(read(dir / "x" / "kvbin" / "kvcfg.kbn"), test::bytes_of("cfg"));
}

TEST_F(KvpackTest, ExtractStaysInsideTheOutputFolder) {
  PackWriteOptions o;
  // Written with write_pack directly, because create takes its names from real files under a
  // folder and would not yield these.
  auto image = write_pack({{"..\\evil.txt", test::bytes_of("x")},
                           {"ok\\..\\..\\evil2.txt", test::bytes_of("y")},
                           {"fine.txt", test::bytes_of("z")}},
                          o);
  ASSERT_TRUE(image.ok);
  write(dir / "bad.kpf", image.image.bytes);
  auto got = kvpack({"extract", s(dir / "bad.kpf"), s(dir / "out" / "x")});
  // A refused entry makes the exit code 1, yet the remaining entries are still extracted, as
  // fine.txt shows at the end.
  EXPECT_EQ(got.code, 1);
  EXPECT_NE(got.err.find("refused"), std::string::npos);
  // Seen from out/x, the name ..\\evil.txt would land here.
  EXPECT_FALSE(fs::exists(dir / "out" / "evil.txt"));
  EXPECT_FALSE(fs::exists(dir / "evil2.txt"));
  EXPECT_EQ(read(dir / "out" / "x" / "fine.txt"), test::bytes_of("z"));
}

// The mask and swaps are not found out from the pack: each command that reads it has to be given
// the same values. Hex digits are accepted in either case, as 0A and 0a show.
TEST_F(KvpackTest, SettingsOptionsMustMatchBetweenCreateAndRead) {
  write(dir / "game" / "story.txt", test::bytes_of("tale"));
  ASSERT_EQ(kvpack({"create", "--mask=0x33", "--swaps=09:0A", "--store", "--no-repair",
                    s(dir / "p.kpf"), s(dir / "game")})
                .code,
            0);
  auto right = kvpack({"list", "--mask=0x33", "--swaps=09:0a", s(dir / "p.kpf")});
  EXPECT_NE(right.out.find("stored story.txt"), std::string::npos) << right.out;
  // Without the options the defaults apply, and the name does not come out readable.
  auto wrong = kvpack({"list", s(dir / "p.kpf")});
  EXPECT_EQ(wrong.out.find("story.txt"), std::string::npos);
  EXPECT_EQ(kvpack({"extract", "--mask=0x33", "--swaps=09:0A", s(dir / "p.kpf"), s(dir / "x")}).code, 0);
  EXPECT_EQ(read(dir / "x" / "story.txt"), test::bytes_of("tale"));
}

TEST_F(KvpackTest, VerifyTellsIntactRepairableAndDamagedEntries) {
  // A different seed per entry gives three unlike contents of the same length.
  auto image = write_pack({{"a.bin", test::noise(3000, 1)},
                           {"b.bin", test::noise(3000, 2)},
                           {"c.bin", test::noise(3000, 3)}});
  ASSERT_TRUE(image.ok);
  auto bytes = image.image.bytes;
  // Flips a single bit in the stored data. Offsets 7 and 2047 of an entry lie in different blocks,
  // so c.bin loses two blocks where b.bin loses one, and one is as much as the repair data can
  // restore.
  bytes[image.image.entries[1].data_offset + 7] ^= 1;  // one block: repairable
  bytes[image.image.entries[2].data_offset + 7] ^= 1;  // two blocks: lost
  bytes[image.image.entries[2].data_offset + 2047] ^= 1;
  write(dir / "p.kpf", bytes);
  auto r = kvpack({"verify", s(dir / "p.kpf")});
  // One damaged entry is enough for exit code 1, although the others are intact or repaired.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("ok a.bin\nrepaired b.bin\ndamaged c.bin\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("message 104100"), std::string::npos) << r.err;
  write(dir / "good.kpf", image.image.bytes);
  EXPECT_EQ(kvpack({"verify", s(dir / "good.kpf")}).code, 0);
}

TEST_F(KvpackTest, UpdatePackHoldsOnlyChangedFilesAndSupersedesTheBase) {
  write(dir / "game" / "bg" / "a.png", test::bytes_of("old a"));
  write(dir / "game" / "bg" / "b.png", test::bytes_of("same b"));
  // The packs get a folder of their own, so the engine's lookup below finds no loose files and
  // must take each name from a pack.
  fs::create_directories(dir / "folder");
  ASSERT_EQ(kvpack({"create", s(dir / "folder" / "data.kpf"), s(dir / "game")}).code, 0);
  // Changes one file and adds another after the base pack was made, leaving b.png as the unchanged
  // case.
  write(dir / "game" / "bg" / "a.png", test::bytes_of("new a"));
  write(dir / "game" / "bg" / "c.png", test::bytes_of("added c"));
  // The order is the new pack, the base to compare with, then the game folder.
  auto r = kvpack({"update", s(dir / "folder" / "update1.kpf"), s(dir / "folder" / "data.kpf"),
                   s(dir / "game")});
  ASSERT_EQ(r.code, 0) << r.err;
  auto listed = kvpack({"list", s(dir / "folder" / "update1.kpf")}).out;
  EXPECT_NE(listed.find("bg\\a.png"), std::string::npos) << listed;
  EXPECT_NE(listed.find("bg\\c.png"), std::string::npos);
  EXPECT_EQ(listed.find("bg\\b.png"), std::string::npos);

  FolderFileAccess files(dir / "folder");
  RecordingReporter reporter;
  RecordingNotices notices;
  PackTable table(PackSettings::defaults(), reporter, notices);
  ASSERT_EQ(open_game_packs(table, files, reporter), 0);
  auto read = [&](std::string_view name) {
    PackHit hit;
    std::vector<std::uint8_t> out;
    // A lookup result of 2 means that the name was found in a pack. Any failure becomes \"?\",
    // which matches none of the expected texts.
    if (table.lookup(name, hit) != 2 || table.read_entry(hit, name, out) != 0) return std::string("?");
    return std::string(out.begin(), out.end());
  };
  EXPECT_EQ(read("bg\\a.png"), "new a");
  // The update pack lacks this name, so the lookup has to go on to the base.
  EXPECT_EQ(read("bg\\b.png"), "same b");
  EXPECT_EQ(read("bg\\c.png"), "added c");
}

TEST_F(KvpackTest, BundleMakesAOneFileGameTheEngineReadsAtItsOffset) {
  write(dir / "game" / "KVBIN" / "kvc.kbn", test::noise(3000));
  write(dir / "engine", test::bytes_of("\x7f" "ELF stand-in for the engine's program file"));
  ASSERT_EQ(kvpack({"create", s(dir / "data.kpf"), s(dir / "game")}).code, 0);
  auto r = kvpack({"bundle", s(dir / "mygame"), s(dir / "engine"), s(dir / "data.kpf")});
  ASSERT_EQ(r.code, 0) << r.err;

  // Finds the pack inside the program file; the offset it returns is what the engine needs to open
  // the pack there.
  auto found = engine::inspect_embedded_data(dir / "mygame");
  ASSERT_EQ(found.status, engine::EmbeddedStatus::present);
  EXPECT_FALSE(found.screen_saver);
  FolderFileAccess files(dir / "game");  // loose files that the one-file game does not scan
  RecordingReporter reporter;
  RecordingNotices notices;
  PackTable table(PackSettings::defaults(), reporter, notices);
  // With a program path and an offset the pack is read from inside that file, and packaged() turns
  // true.
  ASSERT_EQ(open_game_packs(table, files, reporter, dir / "mygame", found.pack_offset), 0);
  EXPECT_TRUE(table.packaged());
  PackHit hit;
  std::vector<std::uint8_t> out;
  ASSERT_EQ(table.lookup("kvbin\\kvc.kbn", hit), 2);
  ASSERT_EQ(table.read_entry(hit, "kvbin\\kvc.kbn", out), 0);
  EXPECT_EQ(out, test::noise(3000));

  // Refused: a file that is no pack, a pack of other name settings, a
  // program that carries a game already.
  write(dir / "not.kpf", test::bytes_of("plain text"));
  EXPECT_EQ(kvpack({"bundle", s(dir / "x1"), s(dir / "engine"), s(dir / "not.kpf")}).code, 1);
  EXPECT_EQ(kvpack({"bundle", "--mask=0x11", s(dir / "x2"), s(dir / "engine"), s(dir / "data.kpf")}).code, 1);
  // mygame was bundled above, so it can't serve as the engine for a second game.
  EXPECT_EQ(kvpack({"bundle", s(dir / "x3"), s(dir / "mygame"), s(dir / "data.kpf")}).code, 1);
  // The refusals must come before any output is left behind.
  for (const char* x : {"x1", "x2", "x3"}) EXPECT_FALSE(fs::exists(dir / x)) << x;
  // The flag is stored in the bundled file and read back from there.
  EXPECT_EQ(kvpack({"bundle", "--screen-saver", s(dir / "saver"), s(dir / "engine"), s(dir / "data.kpf")}).code, 0);
  EXPECT_TRUE(engine::inspect_embedded_data(dir / "saver").screen_saver);
}

// Separates misuse, code 2, from a well-formed command whose file is absent or no pack, code 1.
// Asking for help is a success.
TEST_F(KvpackTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 2},
      {{"--help"}, 0},
      {{"frobnicate"}, 2},
      {{"create", "only-out.kpf"}, 2},
      {{"list", "--mask=300", "x.kpf"}, 2},
      {{"list", "--swaps=zz", "x.kpf"}, 2},
      {{"list", "--what", "x.kpf"}, 2},
      {{"list", "no-such.kpf"}, 1},
  };
  for (const auto& c : cases) {
    auto r = kvpack(c.args);
    // The row without arguments has no first element to print, hence the test for empty.
    EXPECT_EQ(r.code, c.code) << (c.args.empty() ? "" : c.args[0]) << r.err;
  }
  write(dir / "junk.kpf", test::bytes_of("not a pack"));
  EXPECT_EQ(kvpack({"list", s(dir / "junk.kpf")}).code, 1);
}

}  // namespace
}  // namespace kivra::kvpack
