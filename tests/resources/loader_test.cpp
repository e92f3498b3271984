#include "resources/loader.h"

#include "pack_test_support.h"
#include "platform/host_files.h"
#include "resources/file_access.h"
#include "resources/pack_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace kivra {
namespace {

using test::bytes_of;

// Folding, separators and dot parts are handled in one pass of meaning: "bg\..\CG\a.png" drops
// "bg" and gives "cg\a.png", while a ".." with nothing left to remove is dropped, so "../../a.png"
// stays inside the game folder as "a.png".
TEST(NamePreparation, ResolvesPartsFoldsCaseAndLimitsLength) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"KVBIN/KvCfg.KBN", "kvbin\\kvcfg.kbn"},
      {"bg\\..\\CG\\a.png", "cg\\a.png"},
      {"./a.png", "a.png"},
      {"../../a.png", "a.png"},
      {"/a/b/", "a\\b"},
      {":/root.png", "root.png"},
      {"with space/x y.png", "with space\\x y.png"},
      // A double-byte character ending in 0x5C stays one character.
      {"\x83\x5C\\X.PNG", "\x83\x5C\\x.png"},
      {"\x83\x5C..\\x", "\x83\x5C..\\x"},
      // A lead byte before "/" takes it as its second byte: no separator.
      {"a/./\x83/../b", "a\\\x83/..\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(prepare_game_name(c.in), c.out) << c.in;
  // The limit is inclusive: 260 bytes still give a name, 261 give none.
  EXPECT_TRUE(prepare_game_name(std::string(260, 'a')));
  EXPECT_FALSE(prepare_game_name(std::string(261, 'a')));
}

TEST(NamePreparation, ExplicitExtensionsPerClass) {
  struct Case {
    const char* name;
    int kind_class;
    bool explicit_ext;
  } cases[] = {
      {"a.png", kImageClass, true},  {"a.BMP", kImageClass, true},  {"a.webp", kImageClass, true},
      {"a.psb", kImageClass, true},  {"a.kcg", kImageClass, false}, {"a.psd", kImageClass, false},
      {"a.ogg", kImageClass, false}, {"a.ogg", kSoundClass, true},  {"a.wav", kSoundClass, true},
      {"a.png", kSoundClass, false}, {"a", kAnyClass, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(has_class_extension(c.name, c.kind_class), c.explicit_ext) << c.name;
  // Each slot holds a code for one extension, tried in slot order. Here 2 gives .bmp, 1 gives .png
  // and 6 gives .webp; 9 and 0 give nothing and are passed over without ending the list, or the 6
  // in the last slot would be lost.
  ExtensionPreferences prefs;
  prefs.image = {2, 9, 1, 0, 0, 0, 6};
  prefs.sound = {2, 0};
  EXPECT_EQ(fallback_extensions(prefs, kImageClass),
            (std::vector<std::string_view>{".bmp", ".png", ".webp"}));
  // The codes are read per class: 2 means .bmp for images but .wav for sounds.
  EXPECT_EQ(fallback_extensions(prefs, kSoundClass), (std::vector<std::string_view>{".wav"}));
}

struct LoaderGame {
  test::MemoryFiles files;
  RecordingReporter reporter;
  RecordingNotices notices;
  // Members are initialised in declaration order, so the reporter and notices have to stand above
  // the table that is built with them.
  PackTable packs{PackSettings::defaults(), reporter, notices};
  std::unique_ptr<Loader> loader;

  // Opens the packs already put into files, then builds the loader. The ASSERT leaves only this
  // method when it fails, and loader then stays null.
  void start(LoaderSettings settings = {}) {
    ASSERT_EQ(open_game_packs(packs, files, reporter), 0);
    loader = std::make_unique<Loader>(packs, files, reporter, notices, settings);
  }
  // Folds result and contents into one string so that a single comparison checks both: the bytes
  // on success, "<-1>" for result -1.
  std::string load(std::string_view name, bool report = true) {
    LoadRecord r;
    int rc = loader->load(r, name, report, true);
    return rc == 0 ? std::string(r.data.begin(), r.data.end()) : "<" + std::to_string(rc) + ">";
  }
};

TEST(LoaderTest, FallbackFollowsThePreferenceOrder) {
  for (bool png_first : {true, false}) {
    LoaderGame g;
    g.files.put("bg\\sky.png", bytes_of("png"));
    g.files.put("bg\\sky.bmp", bytes_of("bmp"));
    // Only a preference list containing code 6 can find this file, which is why the two rounds
    // expect different results for "bg\tree.kcg".
    g.files.put("bg\\tree.kcg.webp", bytes_of("webp"));
    LoaderSettings s;
    s.extensions.image = png_first ? std::array<std::uint8_t, 7>{1, 2, 0, 0, 0, 0, 0}
                                   : std::array<std::uint8_t, 7>{2, 1, 0, 0, 0, 0, 6};
    g.start(s);
    LoadRecord r;
    std::string found;
    ASSERT_EQ(g.loader->resolve_with_fallback(r, found, "BG/Sky", kImageClass), 0);
    EXPECT_EQ(found, png_first ? "bg\\sky.png" : "bg\\sky.bmp");
    EXPECT_EQ(r.kind, static_cast<std::uint8_t>(png_first ? FileKind::png : FileKind::bmp));
    // A name ending in .kcg is completed like any name without an extension.
    EXPECT_EQ(g.loader->resolve_with_fallback(r, found, "bg\\tree.kcg", kImageClass),
              png_first ? 1 : 0);
    // An explicit image extension is taken as it stands: sky.png and sky.bmp exist, yet "sky.jpg"
    // is not replaced by either and gives 1, not found.
    EXPECT_EQ(g.loader->resolve_with_fallback(r, found, "bg\\sky.jpg", kImageClass), 1);
    // A name too long to prepare gives -1, distinct from the 1 of a search that found nothing.
    EXPECT_EQ(g.loader->resolve_with_fallback(r, found, std::string(300, 'x'), kImageClass), -1);
  }
}

// The packaged state selects which of the two options counts. The other option is set to the
// opposite value in the first four cases, so reading the wrong one would change the winner.
TEST(LoaderTest, SourceOrderFollowsModeAndOption) {
  struct Case {
    const char* what;
    bool packaged, dev_option, packaged_option, embedded;
    const char* wins;
  } cases[] = {
      {"developing, packs first", false, false, true, false, "packed"},
      {"developing, loose first", false, true, false, false, "loose"},
      {"packaged, packs first", true, true, false, false, "packed"},
      {"packaged, loose first", true, false, true, false, "loose"},
      {"appended pack ignores the option", true, true, true, true, "packed"},
  };
  for (const auto& c : cases) {
    LoaderGame g;
    g.files.put("data.kpf", test::make_pack({{"kvbin\\kvc.kbn", bytes_of("packed")}}).bytes);
    g.files.put("kvbin\\kvc.kbn", bytes_of("loose"));
    LoaderSettings s;
    s.loose_first_developing = c.dev_option;
    s.loose_first_packaged = c.packaged_option;
    s.embedded_pack = c.embedded;
    g.start(s);
    // Set after opening, so that it replaces the state the table arrived at by itself. The loader
    // already exists by now, so it has to ask for the state at load time.
    g.packs.set_packaged(c.packaged);
    EXPECT_EQ(g.load("kvbin\\kvc.kbn"), c.wins) << c.what;
  }
}

TEST(LoaderTest, LoadsFromEverySourceAndReportsMissingFiles) {
  LoaderGame g;
  g.files.put("data.kpf", test::make_pack({{"cg\\x.png", test::noise(3000)},
                                           {"text\\a.txt", std::vector<std::uint8_t>(5000, 'a')}})
                              .bytes);
  g.files.put("loose\\Empty.txt", {});
  g.files.put("loose\\b.ogg", bytes_of("sound"));
  g.start();
  // These names exist neither in the pack nor in the folder, so a successful load can only have
  // come from memory.
  g.loader->set_memory_files({{"dev\\live.txt", bytes_of("from the link")}});

  LoadRecord r;
  ASSERT_EQ(g.loader->load(r, "BG/../CG/X.PNG", true, true), 0);
  EXPECT_EQ(r.source, LoadSource::pack);
  EXPECT_EQ(r.kind, static_cast<std::uint8_t>(FileKind::png));
  EXPECT_EQ(r.data, test::noise(3000));
  EXPECT_EQ(g.load("text/a.txt"), std::string(5000, 'a'));
  // A loose file of no bytes is a successful load with empty data, not a missing file.
  EXPECT_EQ(g.load("LOOSE\\EMPTY.TXT"), "");
  ASSERT_EQ(g.loader->load(r, "loose/b.ogg", true, true), 0);
  EXPECT_EQ(r.source, LoadSource::loose);
  EXPECT_EQ(r.kind, static_cast<std::uint8_t>(FileKind::ogg));
  EXPECT_EQ(g.load("Dev\\Live.txt"), "from the link");
  EXPECT_TRUE(g.reporter.requests.empty());

  // With reporting off the result is the same -1, but nothing reaches the reporter; the next call
  // differs only in that flag.
  EXPECT_EQ(g.load("missing.txt", false), "<-1>");
  EXPECT_TRUE(g.reporter.requests.empty());
  EXPECT_EQ(g.load("missing.txt"), "<-1>");
  ASSERT_TRUE(g.reporter.has(104060));
  EXPECT_EQ(std::get<std::string>(g.reporter.requests.back().args.at(0)), "missing.txt");
}

// Records the thread every report arrives on.
struct ThreadReporter : Reporter {
  // Appends to both vectors without a lock, so numbers[i] and threads[i] describe the same report
  // as long as reports arrive on one thread at a time.
  void report(const ReportRequest& r) override {
    numbers.push_back(r.number);
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<int> numbers;
  std::vector<std::thread::id> threads;
};

TEST(LoaderTest, ReaderThreadReportsReachTheAskingThread) {
  test::MemoryFiles files;
  auto image = test::make_pack({{"a.txt", test::noise(3000)}});
  auto bytes = image.bytes;
  // Parity can rebuild one 1024-byte block. Offset 5 lies in block 0 and offset 2000 in block 1,
  // so the load must fail with -2.
  bytes[image.entries[0].data_offset + 5] ^= 1;
  bytes[image.entries[0].data_offset + 2000] ^= 1;  // two blocks: beyond repair
  files.put("data.kpf", bytes);
  ThreadReporter reporter;
  RecordingNotices notices;
  PackTable packs(PackSettings::defaults(), reporter, notices);
  ASSERT_EQ(open_game_packs(packs, files, reporter), 0);
  Loader loader(packs, files, reporter, notices);
  LoadRecord r;
  EXPECT_EQ(loader.load(r, "a.txt", true, true), -2);
  EXPECT_TRUE(r.data.empty());
  // An ASSERT, because the next line indexes threads[0] and needs exactly one report to exist.
  ASSERT_EQ(reporter.numbers, std::vector<int>{104100});
  EXPECT_EQ(reporter.threads[0], std::this_thread::get_id());
}

// A folder whose "big.bin" claims whatever size the case gives.
struct SizedFiles : test::MemoryFiles {
  struct Claimed : RandomAccessFile {
    std::uint64_t bytes;
    // Refers to the flag in the owning SizedFiles, so the test can still read it after the loader
    // has let go of the file.
    bool& read_asked;
    Claimed(std::uint64_t n, bool& asked) : bytes(n), read_asked(asked) {}
    std::uint64_t size() const override { return bytes; }
    // Notes the request and succeeds only for an empty span: a claimed size of 0 can load, while
    // real reading fails.
    bool read_at(std::uint64_t, std::span<std::uint8_t> out) override {
      read_asked = true;
      return out.empty();
    }
  };
  std::uint64_t claimed = 0;
  bool read_asked = false;
  std::unique_ptr<RandomAccessFile> open(std::string_view path) override {
    if (!names_equal(path, "big.bin")) return MemoryFiles::open(path);
    return std::make_unique<Claimed>(claimed, read_asked);
  }
};

// 0x80000000 is exactly 2 GiB, the first size refused with -3; the second size needs 36 bits and
// so goes past any 32-bit length. Size 0 shows that the same fake file loads when its size is
// allowed.
TEST(LoaderTest, LooseFilesOf2GiBOrMoreAreRefusedUnread) {
  struct Case {
    std::uint64_t size;
    bool refused;
  } cases[] = {{0x80000000u, true}, {0xFFFFFFFFFull, true}, {0, false}};
  for (const auto& c : cases) {
    SizedFiles files;
    files.claimed = c.size;
    RecordingReporter reporter;
    RecordingNotices notices;
    PackTable packs(PackSettings::defaults(), reporter, notices);
    ASSERT_EQ(open_game_packs(packs, files, reporter), 0);
    Loader loader(packs, files, reporter, notices);
    LoadRecord r;
    EXPECT_EQ(loader.load(r, "big.bin", true, true), c.refused ? -3 : 0) << c.size;
    EXPECT_TRUE(r.data.empty()) << c.size;
    EXPECT_EQ(notices.messages.size(), c.refused ? 1u : 0u) << c.size;
    // Refused on its size alone, before a buffer is made or a byte read.
    if (c.refused) {
      EXPECT_FALSE(files.read_asked) << c.size;
    }
  }
}

// The first load proves that the file can be read, so the -3 afterwards comes from quit() and not
// from a missing file, which would give -1.
TEST(LoaderTest, LoadsAfterQuitFailAtOnce) {
  LoaderGame g;
  g.files.put("a.txt", bytes_of("a"));
  g.start();
  EXPECT_EQ(g.load("a.txt"), "a");
  g.loader->quit();
  EXPECT_EQ(g.load("a.txt"), "<-3>");
}

TEST(LoaderTest, PlatformHostFilesServeTheScanAndLooseFiles) {
  namespace fs = std::filesystem;
  auto dir = fs::temp_directory_path() / "kivra_loader_host_files";
  fs::remove_all(dir);
  fs::create_directories(dir / "PAC");
  fs::create_directories(dir / "BG");
  auto pack = test::make_pack({{"kvbin\\kvcfg.kbn", bytes_of("cfg")}}).bytes;
  std::ofstream(dir / "PAC" / "Data.KPF", std::ios::binary)
      .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
  std::ofstream(dir / "BG" / "Sky.PNG") << "sky";
  platform::HostFiles host(dir.string());
  FolderFileAccess files(host);  // shares the listings of the engine's view
  RecordingReporter reporter;
  RecordingNotices notices;
  PackTable packs(PackSettings::defaults(), reporter, notices);
  ASSERT_EQ(open_game_packs(packs, files, reporter), 0);
  EXPECT_EQ(packs.pack_count(), 1u);
  EXPECT_TRUE(packs.packaged());
  Loader loader(packs, files, reporter, notices);
  LoadRecord r;
  ASSERT_EQ(loader.load(r, "kvbin\\kvcfg.kbn", true, true), 0);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "cfg");
  ASSERT_EQ(loader.load(r, "bg\\sky.png", true, true), 0);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "sky");
  EXPECT_EQ(loader.load(r, "..\\outside.png", false, true), -1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kivra
