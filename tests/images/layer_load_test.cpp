// The whole load of a layer image from a game folder: through the file
// reader and the decoder thread, the placeholder for missing, empty and
// failed files, cached copies, the preload decoder (which caches nothing
// that failed and no motion data), and motion data with and without the
// E-mote runtime.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "graphics/decoders/messages.h"
#include "graphics/emote/recording_entries.h"
#include "graphics/frame_archive/archive_loading.h"
#include "graphics/imaging/layer_image_load.h"
#include "resources/file_access.h"
#include "resources/notices.h"
#include "resources/pack_table.h"
#include "tools/frame_archive/frame_archive_writer.h"

namespace kivra::imaging {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using decoders::ImageFormat;

// A 2 x 2 bottom-up BMP, top row first: blue, green / red, white; at 32
// bits the white pixel is fully transparent.
Bytes tiny_bmp(int bits = 24) {
  Bytes b(54 + 16, 0);  // 2 x 2 at 24 bits pads each row to 8 bytes, as 32 bits needs
  // Writes the low n bytes of v at offset at, lowest byte first as BMP wants: put(10, 54, 4)
  // stores 54, 0, 0, 0.
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  b[0] = 'B';
  b[1] = 'M';
  // File size (70), offset of the pixels (54), info header size (40), width, height, planes and
  // bits per pixel. The positive height is what makes the rows bottom-up, and the fields left at 0
  // include the compression, so the pixels are read as plain uncompressed rows.
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 2, 4);
  put(22, 2, 4);
  put(26, 1, 2);
  put(28, static_cast<std::uint32_t>(bits), 2);
  const std::uint8_t rows24[16] = {0, 0, 255, 255, 255, 255, 0, 0,   // bottom: red, white
                                   255, 0, 0, 0, 255, 0, 0, 0};       // top: blue, green
  const std::uint8_t rows32[16] = {0, 0, 255, 255, 255, 255, 255, 0,  // bottom: red, clear white
                                   255, 0, 0, 255, 0, 255, 0, 255};   // top: blue, green
  std::copy(bits == 32 ? rows32 : rows24, (bits == 32 ? rows32 : rows24) + 16, b.begin() + 54);
  return b;
}

// A game folder with the loader, cache and decoder thread on top of it. Members are destroyed in
// reverse order, so the thread ends first, and the loader goes before the pack table, the file
// access and the reporters it was built with; keep that order when adding members.
struct Game : ::testing::Test {
  // Process id and test name together give each test its own folder, even when tests run in
  // parallel processes. current_test_info is null outside a running test, so the fixture can only
  // be built by one.
  fs::path root = fs::temp_directory_path() /
                  ("kivra_images_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  RecordingReporter reporter;
  RecordingNotices notices;
  std::unique_ptr<FolderFileAccess> files;
  std::unique_ptr<PackTable> packs;
  std::unique_ptr<Loader> loader;
  ImageCache cache;
  // As the engine runs it: the library decoders set the filler themselves.
  ImageDecoderThread thread{library_decoders({}), Normalise::by_decoder};

  void SetUp() override {
    fs::create_directories(root);
    put("a.bmp", tiny_bmp());
    put("clear.bmp", tiny_bmp(32));
    // Starts with the first four bytes of a PNG signature and then breaks off, so the load fails
    // with the PNG decoder's message rather than as an unknown format.
    put("broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    put("chara.psb", Bytes(40, 9));
    files = std::make_unique<FolderFileAccess>(root);
    packs = std::make_unique<PackTable>(PackSettings::defaults(), reporter, notices);
    loader = std::make_unique<Loader>(*packs, *files, reporter, notices);
  }
  void TearDown() override { fs::remove_all(root); }
  // The stream is a temporary, so the file is flushed and closed before put returns and a load can
  // follow at once. It creates no folders: a name with a subfolder needs that folder made first.
  void put(const std::string& name, const Bytes& bytes) {
    std::ofstream(root / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(Game, AFileIsReadAndDecodedOnTheDecoderThread) {
  LayerImageLoad r = load_layer_image(*loader, cache, thread, "a.bmp");
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(r.source, ImageSource::What::bytes);
  EXPECT_EQ(r.kind, 1);
  ASSERT_TRUE(r.status.ok());
  ASSERT_EQ(r.picture.width, 2);
  // pixel takes x, then y counted from the top, and returns alpha in the highest byte and blue in
  // the lowest. Red, stored first in the file, is therefore found at (0, 1).
  EXPECT_EQ(r.picture.pixel(0, 0), 0xFF0000FFu);  // blue
  EXPECT_EQ(r.picture.pixel(0, 1), 0xFFFF0000u);  // red
  LayerImageLoad clear = load_layer_image(*loader, cache, thread, "clear.bmp");
  ASSERT_EQ(clear.picture.width, 2);
  EXPECT_TRUE(clear.picture.has_alpha);
  // The file holds white with alpha 0 here; the decoder replaces the colour of such a pixel with
  // the filler, while the opaque green above it stays as it was.
  EXPECT_EQ(clear.picture.pixel(1, 1), decoders::kTransparentFiller);
  EXPECT_EQ(clear.picture.pixel(1, 0), 0xFF00FF00u);
  EXPECT_TRUE(reporter.requests.empty());
}

TEST_F(Game, MissingEmptyAndFailedFilesGiveTheTransparentPlaceholder) {
  // An empty name and an absent file are not errors: their status carries no message. Only the
  // file that exists but cannot be decoded reports one, yet the placeholder is the same for all
  // three.
  struct Case {
    const char* name;
    int found;
    int message;  // of the status, 0 for none
  } cases[] = {
      {"", 0, 0},
      {"nothing.bmp", 0, 0},
      {"broken.png", 0, decoders::kMsgPngUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayerImageLoad r = load_layer_image(*loader, cache, thread, c.name);
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.picture.width, 1);
    EXPECT_EQ(r.picture.height, 1);
    EXPECT_EQ(r.picture.pixel(0, 0), decoders::kTransparentFiller);
    // The placeholder's one pixel is the transparent filler, but the picture is still not marked
    // as having alpha.
    EXPECT_FALSE(r.picture.has_alpha);
    EXPECT_EQ(r.status.number, c.message);
  }
  EXPECT_FALSE(load_layer_image(*loader, cache, thread, "broken.png").status.ok());
  // After every failure the thread still decodes.
  EXPECT_EQ(load_layer_image(*loader, cache, thread, "a.bmp").picture.width, 2);
}

TEST_F(Game, ThePreloadDecoderCachesGoodImagesOnly) {
  Preloader preloader(*loader, cache, preload_decoder(thread));
  // Requests are accepted by name alone; that two of these files will not end up in the cache
  // shows only once they are processed.
  for (const char* name : {"a.bmp", "broken.png", "chara.psb"})
    ASSERT_TRUE(cache.request_preload(0, name));
  // Runs until process_one returns false, so all three requests are dealt with before the cache is
  // inspected.
  while (preloader.process_one()) {
  }
  EXPECT_EQ(cache.names(0), std::vector<std::string>{"a.bmp"});
  LayerImageLoad r = load_layer_image(*loader, cache, thread, "a.bmp");
  EXPECT_EQ(r.source, ImageSource::What::cached);
  EXPECT_EQ(r.picture.pixel(1, 0), 0xFF00FF00u);
}

TEST_F(Game, MotionDataGetsAPlayerOnlyWithTheRuntime) {
  auto owner = std::make_shared<int>();
  emote::EmoteLibrary absent;
  LayerImageLoad off = load_layer_image(*loader, cache, thread, "chara.psb", {}, {&absent, owner});
  // Without the runtime, motion data is no failure: it gives a 2 x 2 picture with alpha, image
  // kind 0 and no player. With the recording entries below the kind becomes 2.
  EXPECT_EQ(off.picture.width, 2);
  EXPECT_EQ(off.picture.height, 2);
  EXPECT_TRUE(off.picture.has_alpha);
  EXPECT_EQ(off.picture.image_kind, 0);
  EXPECT_FALSE(off.emote.player);

  emote::RecordingEntries fake;
  emote::EmoteLibrary library(fake.entries());
  LayerImageLoad on = load_layer_image(*loader, cache, thread, "chara.psb", {}, {&library, owner});
  EXPECT_EQ(on.picture.image_kind, 2);
  ASSERT_TRUE(on.emote.player);
  EXPECT_EQ(fake.calls.at(0), "load_player 40 bytes no-manager");
  // A picture loaded over it releases its player.
  load_layer_image(*loader, cache, thread, "a.bmp", {}, {&library, owner});
  // on is still in scope, so its destruction is not what released the player: the load of a.bmp
  // with the same library and owner did.
  EXPECT_TRUE(fake.live_players.empty());
  EXPECT_EQ(library.registry().size(), 0u);
}

TEST_F(Game, AnArchiveIsLoadedByItsScriptNameAndAFailureKeepsTheOldOne) {
  namespace w = frame_archive_writer;
  Bytes px(4 * 2 * 4, 0x70);
  w::ArchiveRecipe recipe;
  recipe.values[0] = 42;
  recipe.frames.push_back({w::encode_colour_jpeg(px.data(), 4, 2), {}});
  fs::create_directories(root / "op");
  put("op/movie.kfa", w::write_frame_archive(recipe));
  put("op/bad.kfa", Bytes(20, 1));
  std::shared_ptr<const frame_archive::FrameArchive> slot;
  // The folder holds op/movie.kfa, so this also checks that a script's upper-case letters still
  // find the file.
  ASSERT_EQ(frame_archive::load_archive(slot, *loader, "OP/Movie.KFA", kDefaultFrameArchiveMask, reporter), 0);
  ASSERT_TRUE(slot);
  EXPECT_EQ(frame_archive::archive_value(slot.get(), 4), 42);
  for (const char* name : {"op/none.kfa", "op/bad.kfa"}) {
    // Cleared each round so that the count of one belongs to this name alone.
    reporter.requests.clear();
    EXPECT_EQ(frame_archive::load_archive(slot, *loader, name, kDefaultFrameArchiveMask, reporter), -1);
    ASSERT_EQ(reporter.requests.size(), 1u) << name;
    EXPECT_EQ(reporter.requests[0].number, frame_archive::kMsgArchiveUnreadable);
    // The report names the file with a backslash: replacing the one character at index 2 turns
    // op/none.kfa into op\none.kfa.
    EXPECT_EQ(std::get<std::string>(reporter.requests[0].args.at(0)), std::string(name).replace(2, 1, "\\"));
    EXPECT_EQ(frame_archive::archive_value(slot.get(), 4), 42);
  }
}

}  // namespace
}  // namespace kivra::imaging
