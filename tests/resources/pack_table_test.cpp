#include "resources/pack_table.h"

#include "base/hashes.h"
#include "pack_test_support.h"
#include "resources/pack_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kivra {
namespace {

using test::bytes_of;
using test::make_pack;
using test::noise;

// Holds one in-memory game folder and the table opened from it. Packs have to be added before
// open(), as the scan sees only what is there at that moment. The reporter and notices stand above
// the table because it is constructed with them.
struct Game {
  test::MemoryFiles files;
  RecordingReporter reporter;
  RecordingNotices notices;
  PackTable table{PackSettings::defaults(), reporter, notices};

  void pack(const std::string& path, const std::vector<PackInputFile>& entries,
            const PackWriteOptions& options = {}) {
    files.put(path, make_pack(entries, options).bytes);
  }
  int open() { return open_game_packs(table, files, reporter); }

  // 0 and the bytes, or the failure result (1 when the name is not found).
  int read(std::string_view name, std::vector<std::uint8_t>& out) {
    // lookup() and read_entry() both get the folded name, so tests may ask in any case and with
    // either slash. A lookup result of 2 means found in a pack; anything else becomes 1 here and
    // never reaches read_entry().
    PackHit hit;
    std::string n = normalise_name(name);
    if (table.lookup(n, hit) != 2) return 1;
    return table.read_entry(hit, n, out);
  }
  // Gives contents and result in one string: "<1>" is a name not found, while an empty string is
  // an entry that was read and has no bytes.
  std::string text(std::string_view name) {
    std::vector<std::uint8_t> out;
    int r = read(name, out);
    return r == 0 ? std::string(out.begin(), out.end()) : "<" + std::to_string(r) + ">";
  }
  // Searches from the newest report backwards. The pointer leads into reporter.requests, so it
  // must not be kept across calls that may add further reports.
  const ReportRequest* last(int number) const {
    for (auto it = reporter.requests.rbegin(); it != reporter.requests.rend(); ++it)
      if (it->number == number) return &*it;
    return nullptr;
  }
};

std::string arg_text(const ReportRequest* r, std::size_t i) {
  return r && i < r->args.size() ? std::get<std::string>(r->args[i]) : "<none>";
}

// Covers noise, text of one repeated letter, an empty file, and a pack written without compression
// or repair records. The counts add up to 3 + 1 entries in 2 packs.
TEST(PackTableTest, RoundTripOfStoredCompressedAndUnrepairedEntries) {
  Game g;
  auto big = noise(5000);
  std::vector<std::uint8_t> text(20000, 'x');
  g.pack("data.kpf", {{"kvbin\\kvc.kbn", big}, {"BG/Title.png", text}, {"empty.txt", {}}});
  PackWriteOptions plain;
  plain.compress = false;
  plain.repair = false;
  g.pack("plain.kpf", {{"se\\a.ogg", text}}, plain);
  ASSERT_EQ(g.open(), 0);
  EXPECT_EQ(g.table.pack_count(), 2u);
  EXPECT_EQ(g.table.entry_count(), 4u);
  EXPECT_TRUE(g.reporter.requests.empty());

  std::vector<std::uint8_t> out;
  ASSERT_EQ(g.read("kvbin\\kvc.kbn", out), 0);
  EXPECT_EQ(out, big);
  ASSERT_EQ(g.read("bg\\title.png", out), 0);
  EXPECT_EQ(out, text);
  ASSERT_EQ(g.read("se\\a.ogg", out), 0);
  EXPECT_EQ(out, text);
  ASSERT_EQ(g.read("empty.txt", out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(g.read("missing.txt", out), 1);

  PackHit hit;
  ASSERT_EQ(g.table.lookup("bg\\title.png", hit), 2);
  EXPECT_EQ(hit.kind, static_cast<std::uint8_t>(FileKind::png));
  // Scripts alone do not make the game packaged: kvbin\kvc.kbn lies in a pack here, but
  // kvbin\kvcfg.kbn does not.
  EXPECT_FALSE(g.table.packaged());
}

// Both cg names hash to 0x755799be. A table that compared only hashes would take the second for a
// duplicate or return the wrong contents, so the names themselves must be compared too.
TEST(PackTableTest, LookUpFoldsCaseAndFindsBothNamesOfACollidingPair) {
  Game g;
  g.pack("a.kpf", {{"cg\\c108797.png", bytes_of("first")}, {"kvbin\\kvcfg.kbn", bytes_of("cfg")}});
  g.pack("b.kpf", {{"cg\\c129481.png", bytes_of("second")}});
  ASSERT_EQ(g.open(), 0);
  EXPECT_EQ(g.text("cg\\c108797.png"), "first");
  EXPECT_EQ(g.text("cg\\c129481.png"), "second");
  EXPECT_EQ(g.text("KVBIN/KVCFG.KBN"), "cfg");
  EXPECT_TRUE(g.table.packaged());  // the configuration lies in a pack
}

// The number in the name sets the order, not the folder: update2 in pac is applied before update5
// in the game folder. So a.txt goes from "base" through "two" to "five", and b.txt stops at "two".
TEST(PackTableTest, UpdatePacksSupersedeInNumberOrder) {
  Game g;
  g.pack("data.kpf", {{"a.txt", bytes_of("base")}, {"b.txt", bytes_of("base")},
                      {"c.txt", bytes_of("base")}});
  g.pack("update5.kpf", {{"a.txt", bytes_of("five")}, {"c.txt", bytes_of("five")}});
  g.pack("pac\\update2.kpf", {{"a.txt", bytes_of("two")}, {"b.txt", bytes_of("two")}});
  ASSERT_EQ(g.open(), 0);
  EXPECT_TRUE(g.reporter.requests.empty());
  EXPECT_EQ(g.text("a.txt"), "five");
  EXPECT_EQ(g.text("b.txt"), "two");
  EXPECT_EQ(g.text("c.txt"), "five");
  // A superseding entry takes the place of the old one: seven entries were written, but only three
  // names remain.
  EXPECT_EQ(g.table.entry_count(), 3u);
}

// The two spellings differ in case and slash and become equal once folded. Between ordinary packs
// this is an error, whereas an update pack may repeat a name.
TEST(PackTableTest, DuplicateNamesInOrdinaryPacksStopStartUp) {
  Game g;
  g.pack("a.kpf", {{"x\\same.png", bytes_of("1")}});
  g.pack("b.kpf", {{"other.png", bytes_of("2")}, {"X/SAME.png", bytes_of("3")}});
  EXPECT_EQ(g.open(), -1);
  auto* r = g.last(104150);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->fatal);  // start-up stops by the result, not by the report
  EXPECT_EQ(arg_text(r, 0), "x\\same.png");
}

// The order is the game folder's packs by name, then those in pac, then update packs. Deeper
// folders and other folders are not searched, and the reported paths are folded and start with
// ".\".
TEST(PackTableTest, ScanTakesSortedPacksOfTheGameFolderAndPacOnly) {
  Game g;
  g.pack("b.kpf", {{"b.txt", bytes_of("b")}});
  g.pack("a.KPF", {{"a.txt", bytes_of("a")}});
  g.pack("pac\\c.kpf", {{"c.txt", bytes_of("c")}});
  g.pack("pac\\deeper\\d.kpf", {{"d.txt", bytes_of("d")}});
  g.pack("other\\e.kpf", {{"e.txt", bytes_of("e")}});
  g.pack("pac\\update1.kpf", {{"a.txt", bytes_of("new")}});
  g.files.put("notes.txt", bytes_of("not a pack"));
  g.files.put("junk.kpf", bytes_of("JUNK, not a pack at all"));  // wrong magic: ignored
  ASSERT_EQ(g.open(), 0);
  ASSERT_EQ(g.table.pack_count(), 4u);
  EXPECT_EQ(g.table.pack_path(0), ".\\a.kpf");
  EXPECT_EQ(g.table.pack_path(1), ".\\b.kpf");
  EXPECT_EQ(g.table.pack_path(2), ".\\pac\\c.kpf");
  EXPECT_EQ(g.table.pack_path(3), ".\\pac\\update1.kpf");
  EXPECT_EQ(g.text("a.txt"), "new");
  EXPECT_EQ(g.text("d.txt"), "<1>");
  EXPECT_EQ(g.text("e.txt"), "<1>");
  EXPECT_TRUE(g.reporter.requests.empty());
}

TEST(PackTableTest, VersionsBelowTheOldestFormatAreRefused) {
  for (std::int32_t version : {233, 234, 555}) {
    Game g;
    PackWriteOptions o;
    o.version = version;
    g.pack("data.kpf", {{"a.txt", bytes_of("a")}}, o);
    EXPECT_EQ(g.open(), version < 234 ? -1 : 0) << version;
    EXPECT_EQ(arg_text(g.last(104120), 0), version < 234 ? ".\\data.kpf" : "<none>");
  }
}

// The same fault that stops start-up in an ordinary pack only costs an update pack its own
// entries: opening gives 0 and a.txt keeps the contents from data.kpf.
TEST(PackTableTest, AFaultyUpdatePackIsReportedAndSkipped) {
  Game g;
  g.pack("data.kpf", {{"a.txt", bytes_of("base")}});
  PackWriteOptions old;
  old.version = 100;
  g.pack("update1.kpf", {{"a.txt", bytes_of("old")}}, old);
  ASSERT_EQ(g.open(), 0);
  EXPECT_TRUE(g.reporter.has(104120));
  EXPECT_FALSE(g.reporter.quit);
  EXPECT_EQ(g.text("a.txt"), "base");
}

TEST(PackTableTest, AtMostOneHundredPacks) {
  struct Case {
    const char* what;
    const char* extra;  // a 101st pack, if any
    int result;
  } cases[] = {
      {"exactly 100 (a file of another magic does not count)", nullptr, 0},
      {"a 101st ordinary pack stops start-up", "zzz.kpf", -1},
      {"a 101st update pack is reported and skipped", "update3.kpf", 0},
  };
  for (const auto& c : cases) {
    Game g;
    for (int i = 0; i < 100; ++i) {
      char name[32];
      // Gives p000.kpf to p099.kpf, each with an entry named after its pack, because a repeated
      // entry name would stop start-up for a different reason.
      std::snprintf(name, sizeof name, "p%03d.kpf", i);
      g.pack(name, {{std::string(name) + ".txt", bytes_of("x")}});
    }
    // Present in each case: if a file with the wrong magic were counted, the case of exactly 100
    // packs would already exceed the limit.
    g.files.put("junk.kpf", bytes_of("not a pack, but named like one"));
    if (c.extra) g.pack(c.extra, {{"extra.txt", bytes_of("x")}});
    EXPECT_EQ(g.open(), c.result) << c.what;
    auto* r = g.last(104130);
    EXPECT_EQ(r != nullptr, c.extra != nullptr) << c.what;
    if (r) {
      // The report carries the limit, 100, and not the number of packs found.
      EXPECT_EQ(std::get<std::int64_t>(r->args.at(0)), 100);
    }
    if (c.result == 0) {
      EXPECT_EQ(g.table.pack_count(), 100u) << c.what;
      EXPECT_EQ(g.text("extra.txt"), "<1>") << c.what;
    }
  }
}

TEST(PackTableTest, AtMostTwoHundredThousandEntries) {
  PackWriteOptions small;
  // Repair records are left out to keep the packs of 100000 empty files small.
  small.repair = false;
  auto pack_of = [&](const std::string& stem, int count) {
    std::vector<PackInputFile> files;
    for (int i = 0; i < count; ++i) files.push_back({stem + std::to_string(i), {}});
    return make_pack(files, small).bytes;
  };
  // Built once and shared by both rounds. Two packs reach exactly 200000 entries, which is
  // allowed; the single entry in the third makes 200001.
  auto first = pack_of("f", 100000), second = pack_of("g", 100000), one = pack_of("h", 1);
  for (bool over : {false, true}) {
    Game g;
    g.files.put("a.kpf", first);
    g.files.put("b.kpf", second);
    if (over) g.files.put("c.kpf", one);
    EXPECT_EQ(g.open(), over ? -1 : 0);
    EXPECT_EQ(g.reporter.has(104140), over);
    if (!over) {
      EXPECT_EQ(g.table.entry_count(), 200000u);
      // Entry 99999 of the second pack is readable and empty; a lost entry would give "<1>".
      EXPECT_EQ(g.text("g99999"), "");
    }
  }
}

// The patches hit the header fields at byte 8, the entry count, and byte 12, the table size. Each
// entry takes 27 bytes plus its 5-byte name, so the true table is 64 bytes: a size of 40 holds the
// first entry and cuts the second short.
TEST(PackTableTest, TablesThatDoNotFitTheFileStopStartUpWithAMessage) {
  auto good = make_pack({{"a.txt", bytes_of("a")}, {"b.txt", bytes_of("b")}}).bytes;
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"count beyond the table", 8, 3},
      {"count of 0xFFFFFFFF", 8, 0xFFFFFFFFu},
      {"table past the file end", 12, 0x10000},
      {"table shorter than its entries", 12, 40},
  };
  for (const auto& c : cases) {
    Game g;
    auto bytes = good;
    // Writes the value lowest byte first, the byte order of the pack header.
    for (int i = 0; i < 4; ++i) bytes[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    g.files.put("data.kpf", bytes);
    int r = g.open();
    EXPECT_EQ(r, -1) << c.what;
    // The cases may fail at different checks, so either report 104140 or a single notice is
    // accepted; start-up must not stop silently.
    EXPECT_TRUE(g.reporter.has(104140) || g.notices.messages.size() == 1) << c.what;
  }
}

TEST(PackTableTest, UnopenablePackReportsItsPath) {
  Game g;
  PackSource s;
  s.path = ".\\gone.kpf";
  // Stands for a file that was listed but can no longer be opened. The source is passed straight
  // to the table, since a scan would not list a missing file.
  s.open = [] { return std::unique_ptr<RandomAccessFile>(); };
  EXPECT_EQ(g.table.open({s}), -1);
  auto* r = g.last(901040);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->fatal);
  EXPECT_EQ(arg_text(r, 0), ".\\gone.kpf");
}

// A pack whose single entry can be damaged at will.
struct DamagedEntry : Game {
  std::vector<std::uint8_t> data = noise(5000, 7);
  PackEntryLayout layout{};

  // Builds the pack but does not open it, so a test can change its bytes first. The second half
  // becomes zeros when compression is wanted, and data is updated to match, so it stays the
  // expected result of a read.
  explicit DamagedEntry(bool compress, bool repair = true) {
    PackWriteOptions o;
    o.compress = compress;
    o.repair = repair;
    auto source = data;
    if (compress) std::fill(source.begin() + 2500, source.end(), 0);  // make it deflate
    data = source;
    auto image = make_pack({{"cg\\x.png", data}}, o);
    layout = image.entries.at(0);
    files.put("data.kpf", image.bytes);
  }
  // Counts from the start of the entry's stored bytes, which for a compressed entry means the
  // compressed stream. Flipping the same byte twice restores it.
  void flip(std::size_t stored_byte) { files.bytes("data.kpf")[layout.data_offset + stored_byte] ^= 0x5A; }
  // entry_field counts from the kind byte. Before it lie the 4-byte name hash, the length byte and
  // the 8-byte name, so field 2, the size, starts 5 + 8 + 2 = 15 bytes into the table entry.
  void patch_u32(std::size_t entry_field, std::uint32_t v) {
    auto& b = files.bytes("data.kpf");
    std::size_t at = layout.table_offset + 5 + std::string("cg\\x.png").size() + entry_field;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
};

TEST(PackReadTest, OneDamagedBlockIsRepairedFromParity) {
  for (bool compress : {false, true}) {
    DamagedEntry g(compress);
    ASSERT_EQ(g.layout.compression, compress ? kZlib : kStored);
    // Bytes 100 and 900 share the first 1024-byte block, so two damaged bytes still count as one
    // damaged block and parity can rebuild it.
    g.flip(100);
    g.flip(900);
    ASSERT_EQ(g.open(), 0);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(g.read("cg\\x.png", out), 0) << compress;
    EXPECT_EQ(out, g.data);
    EXPECT_TRUE(g.reporter.requests.empty());
    EXPECT_EQ(g.notices.traces.size(), 2u);  // repair tried, repair done
  }
}

// In the cases with a record the two flips fall into blocks 0 and 1, one more than parity can
// rebuild. Without a record a single flip is enough.
TEST(PackReadTest, DamageBeyondRepairIs104100NamingPackAndFile) {
  struct Case {
    const char* what;
    bool compress, repair;
    std::vector<std::size_t> flips;
  } cases[] = {
      {"two stored blocks", false, true, {10, 1500}},
      {"two compressed blocks", true, true, {10, 1030}},
      {"stored without a record", false, false, {10}},
      {"compressed without a record", true, false, {10}},
  };
  for (const auto& c : cases) {
    DamagedEntry g(c.compress, c.repair);
    for (auto at : c.flips) g.flip(at);
    ASSERT_EQ(g.open(), 0);
    std::vector<std::uint8_t> out;
    // Asked for in upper case with a slash, to show that the report below names the file in its
    // folded form.
    EXPECT_EQ(g.read("CG/X.PNG", out), -2) << c.what;
    EXPECT_TRUE(out.empty());
    auto* r = g.last(104100);
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_EQ(arg_text(r, 0), ".\\data.kpf");
    EXPECT_EQ(arg_text(r, 1), "cg\\x.png");
  }
}

// Result -2 is damage and -3 a size that is refused outright. 0x7FFF0000 lies just under 2 GiB, so
// it passes that limit and must be caught because a stream of a few thousand bytes cannot inflate
// so far.
TEST(PackReadTest, TableFieldsThatLieAreDamage) {
  struct Case {
    const char* what;
    bool compress;
    std::size_t field;  // from the kind byte: 2 size, 6 stored size, 10 offset, 18 checksum
    std::uint32_t value;
    int result;
  } cases[] = {
      {"stored size differs from size", false, 2, 4999, -2},
      {"offset past the end", false, 10, 0x7FFFFFF0u, -2},
      {"inflated size larger than the stream gives", true, 2, 6000, -2},
      {"inflated size smaller than the stream gives", true, 2, 4000, -2},
      {"size beyond any deflate ratio", true, 2, 0x7FFF0000u, -2},
      {"2 GiB or more", false, 2, 0x80000000u, -3},
      // An intact stream is used without its checksum being looked at.
      {"wrong checksum of an intact compressed entry", true, 18, 0x12345678u, 0},
  };
  for (const auto& c : cases) {
    DamagedEntry g(c.compress);
    g.patch_u32(c.field, c.value);
    // Opening succeeds in each case: these fields are only held against the data when the entry is
    // read.
    ASSERT_EQ(g.open(), 0);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(g.read("cg\\x.png", out), c.result) << c.what;
    EXPECT_EQ(out.empty(), c.result != 0) << c.what;
    EXPECT_EQ(g.reporter.requests.empty(), c.result == 0) << c.what;
  }
}

TEST(PackReadTest, UnknownCompressionIs901040) {
  DamagedEntry g(false);
  // Skips the hash and length (5), the name (8) and the kind byte (1) to reach the compression
  // byte. The value 2 is no known method, which gives -3 and not the -2 of damaged data.
  g.files.bytes("data.kpf")[g.layout.table_offset + 5 + 8 + 1] = 2;
  ASSERT_EQ(g.open(), 0);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(g.read("cg\\x.png", out), -3);
  EXPECT_TRUE(g.reporter.has(901040));
}

// The offsets inside the pack count from its own start, so each read has to add the 777 bytes in
// front of it. The trailer shows that the pack need not end where the file does.
TEST(PackTableTest, EmbeddedPackIsReadAtItsOffsetInTheProgramFile) {
  auto dir = std::filesystem::temp_directory_path() / "kivra_embedded_pack_test";
  std::filesystem::create_directories(dir);
  auto program = dir / "game";
  auto pack = make_pack({{"kvbin\\kvc.kbn", bytes_of("scripts")}, {"a.png", noise(3000)}});
  {
    // The enclosing block closes the stream, so the file is complete before the table opens it.
    std::ofstream f(program, std::ios::binary);
    std::string prefix(777, '\x7f');
    f << prefix;
    f.write(reinterpret_cast<const char*>(pack.bytes.data()),
            static_cast<std::streamsize>(pack.bytes.size()));
    f << "trailer";
  }
  Game g;
  g.pack("ignored.kpf", {{"other.txt", bytes_of("x")}});  // no scan in this mode
  ASSERT_EQ(open_game_packs(g.table, g.files, g.reporter, program, 777), 0);
  // True although the pack holds no kvcfg.kbn: an embedded pack counts as packaged by itself.
  EXPECT_TRUE(g.table.packaged());
  EXPECT_EQ(g.table.pack_count(), 1u);
  EXPECT_EQ(g.text("kvbin\\kvc.kbn"), "scripts");
  EXPECT_EQ(g.text("other.txt"), "<1>");
  std::vector<std::uint8_t> out;
  ASSERT_EQ(g.read("a.png", out), 0);
  EXPECT_EQ(out, noise(3000));
  std::filesystem::remove_all(dir);
}

TEST(PackTableTest, ListNamesByPrefixOfUpToNineCharacters) {
  Game g;
  g.pack("a.kpf", {{"bg\\a.png", {}}, {"bg\\b.png", {}}, {"se\\c.ogg", {}},
                   {"bg\\long_name_1.png", {}}, {"bg\\long_name_2.png", {}}});
  ASSERT_EQ(g.open(), 0);
  auto list = [&](std::string_view prefix) {
    std::vector<std::string> names{"bg\\b.png"};  // already listed: not added again
    g.table.list_names(prefix, names);
    // Sorted so that the comparisons do not depend on the order in which the table adds names.
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(list("BG\\"), (std::vector<std::string>{"bg\\a.png", "bg\\b.png", "bg\\long_name_1.png",
                                                     "bg\\long_name_2.png"}));
  // Only the first nine characters count.
  EXPECT_EQ(list("bg\\long_nXXX"), (std::vector<std::string>{"bg\\b.png", "bg\\long_name_1.png",
                                                              "bg\\long_name_2.png"}));
  // A prefix without matches leaves the names already in the list untouched.
  EXPECT_EQ(list("zz"), (std::vector<std::string>{"bg\\b.png"}));
}

TEST(PackTableTest, ListStopsAtItsLimitWithAMessage) {
  std::vector<PackInputFile> files;
  // The count has to stay above PackTable::kMaxListedNames, or the limit is never reached and no
  // notice appears.
  for (int i = 0; i < 8200; ++i) files.push_back({"n" + std::to_string(i), {}});
  Game g;
  g.files.put("a.kpf", make_pack(files).bytes);
  ASSERT_EQ(g.open(), 0);
  std::vector<std::string> names;
  g.table.list_names("n", names);
  EXPECT_EQ(names.size(), PackTable::kMaxListedNames);
  EXPECT_EQ(g.notices.messages.size(), 1u);
}

TEST(FolderFileAccessTest, MatchesComponentsCaseInsensitivelyInsideTheFolder) {
  auto dir = std::filesystem::temp_directory_path() / "kivra_folder_access_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "PAC");
  std::ofstream(dir / "PAC" / "Data.KPF") << "bytes";
  std::ofstream(dir / "outside.txt") << "x";
  FolderFileAccess files(dir / "PAC" / "..");
  EXPECT_TRUE(files.is_file("pac\\data.kpf"));
  EXPECT_TRUE(files.is_file("PAC/DATA.kpf"));
  auto f = files.open("pac\\data.kpf");
  ASSERT_TRUE(f);
  std::vector<std::uint8_t> b(5);
  ASSERT_TRUE(f->read_at(0, b));
  EXPECT_EQ(std::string(b.begin(), b.end()), "bytes");
  EXPECT_FALSE(f->read_at(1, b));  // short reads fail
  // Stricter than the host files: no "." or ".." part, even one that stays inside.
  for (const char* bad : {"..\\outside.txt", "pac\\..\\..\\x", "\\etc\\passwd", "/etc/passwd",
                          "c:\\x", "pac\\\\data.kpf", "pac\\..\\pac\\data.kpf", ".\\pac\\data.kpf",
                          "pac\\data.kpf\\"})
    EXPECT_FALSE(files.open(bad)) << bad;
  auto items = files.list("");
  ASSERT_TRUE(items);
  EXPECT_EQ(items->size(), 2u);

  // Names that differ only in case: the exact one, else the bytewise first
  // of the others, whatever order the folder lists them in.
  for (const char* name : {"Sky.png", "SKY.png", "sky.PNG"}) std::ofstream(dir / "PAC" / name) << name;
  auto content = [&](std::string_view path) {
    auto f = files.open(path);
    std::vector<std::uint8_t> b(f ? f->size() : 0);
    return f && f->read_at(0, b) ? std::string(b.begin(), b.end()) : std::string("<none>");
  };
  EXPECT_EQ(content("pac\\Sky.png"), "Sky.png");
  EXPECT_EQ(content("pac\\sky.PNG"), "sky.PNG");
  EXPECT_EQ(content("pac\\sky.png"), "SKY.png");
  EXPECT_EQ(content("PAC\\SKY.PNG"), "SKY.png");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kivra
