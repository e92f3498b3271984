#include "resources/image_loading.h"

#include "pack_test_support.h"
#include "resources/pack_scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kivra {
namespace {

using test::bytes_of;

// A decoder stand-in: the "image" is one row as wide as the file is long.
std::optional<CachedImage> fake_decode(const LoadRecord& r) {
  // An empty file is the one input this decoder rejects.
  if (r.data.empty()) return std::nullopt;
  CachedImage image;
  image.width = static_cast<std::int32_t>(r.data.size());
  image.height = 1;
  image.kind = r.kind;
  image.pixels = r.data;
  return image;
}

// The packs hold on to the reporter and notices, and the loader and preloader are built on the
// members above them. Members are destroyed in reverse order, so the preloader goes first.
struct ImageGame {
  test::MemoryFiles files;
  RecordingReporter reporter;
  RecordingNotices notices;
  PackTable packs{PackSettings::defaults(), reporter, notices};
  ImageCache cache;
  std::unique_ptr<Loader> loader;
  std::unique_ptr<Preloader> preloader;

  void start() {
    // The packs are searched for here, so a test's pack must be in files by now. A failed ASSERT
    // leaves start() only, with loader and preloader still null.
    ASSERT_EQ(open_game_packs(packs, files, reporter), 0);
    loader = std::make_unique<Loader>(packs, files, reporter, notices);
    preloader = std::make_unique<Preloader>(*loader, cache, fake_decode);
  }
  // Runs the queue to its end on the calling thread, which keeps order and eviction repeatable.
  void preload_all() {
    while (preloader->process_one()) {
    }
  }
};

TEST(FindImageTest, MissingOrEmptyNamesGiveThePlaceholderQuietly) {
  ImageGame g;
  g.start();
  for (const char* name : {"", "bg\\nothing", "bg\\nothing.png"}) {
    ImageSource src;
    ASSERT_EQ(find_image(*g.loader, g.cache, name, src), 0) << name;
    EXPECT_EQ(src.what, ImageSource::What::placeholder);
    EXPECT_TRUE(src.image.pixels.empty()) << name;  // the picture is the caller's to make
    EXPECT_TRUE(src.record.data.empty()) << name;
  }
  EXPECT_TRUE(g.reporter.requests.empty());
  EXPECT_TRUE(g.notices.messages.empty());
}

TEST(FindImageTest, BytesThenCachedCopyAndWrongKind) {
  ImageGame g;
  auto image = test::make_pack({{"bg\\sky.png", bytes_of("PNGDATA")}, {"se\\hit.png", bytes_of("OGG")}});
  // Mark the second entry a sound file, as another tool might.
  image.bytes[image.entries[1].table_offset + 5 + std::string("se\\hit.png").size()] = 5;
  g.files.put("data.kpf", image.bytes);
  g.start();

  ImageSource src;
  ASSERT_EQ(find_image(*g.loader, g.cache, "BG/Sky", src), 0);
  EXPECT_EQ(src.what, ImageSource::What::bytes);
  EXPECT_EQ(src.name, "bg\\sky.png");
  EXPECT_EQ(src.record.data, bytes_of("PNGDATA"));
  EXPECT_EQ(src.record.kind, static_cast<std::uint8_t>(FileKind::png));

  // Category 2 is an arbitrary choice: find_image takes no category and has to find the copy
  // anyway.
  g.cache.insert(2, "bg\\sky.png", *fake_decode(src.record));
  ASSERT_EQ(find_image(*g.loader, g.cache, "bg\\sky.png", src), 0);
  EXPECT_EQ(src.what, ImageSource::What::cached);
  // The decoder makes the width from the file length, and PNGDATA has 7 bytes.
  EXPECT_EQ(src.image.width, 7);
  // Any other load of a cached name reads the file itself.
  LoadRecord plain;
  ASSERT_EQ(g.loader->load(plain, "bg\\sky.png", true, true), 0);
  EXPECT_EQ(plain.source, LoadSource::pack);
  EXPECT_EQ(plain.data, bytes_of("PNGDATA"));
  EXPECT_TRUE(g.notices.messages.empty());

  // The name ends in .png, but the kind stored in the pack's table decides.
  EXPECT_EQ(find_image(*g.loader, g.cache, "se\\hit.png", src), kNotAnImage);
}

// The cache holds 128 images per category. Without the repeat, i128 pushes out i0. With it, the
// second request for i0 finds it cached and moves it to the newest place, so i1 is the oldest when
// i128 arrives.
TEST(ImageCacheTest, The129thImageEvictsTheOldestAndARepeatBecomesNewest) {
  for (bool repeat_first : {false, true}) {
    ImageGame g;
    for (int i = 0; i < 129; ++i)
      g.files.put("cg\\i" + std::to_string(i) + ".png", bytes_of("img" + std::to_string(i)));
    g.start();
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(g.cache.request_preload(1, "cg\\i" + std::to_string(i)));
    if (repeat_first) {
      ASSERT_TRUE(g.cache.request_preload(1, "CG/I0.png"));
    }
    ASSERT_TRUE(g.cache.request_preload(1, "cg\\i128"));
    g.preload_all();
    auto names = g.cache.names(1);
    // The list runs from oldest to newest, so i128 is last and a repeated i0 stands just before
    // it.
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names.back(), "cg\\i128.png");
    bool has0 = std::find(names.begin(), names.end(), "cg\\i0.png") != names.end();
    bool has1 = std::find(names.begin(), names.end(), "cg\\i1.png") != names.end();
    EXPECT_EQ(has0, repeat_first);
    EXPECT_EQ(has1, !repeat_first);
    if (repeat_first) {
      EXPECT_EQ(names[names.size() - 2], "cg\\i0.png");
    }
  }
}

TEST(ImageCacheTest, PreloadsThatCannotBeServedAreDropped) {
  ImageGame g;
  g.files.put("a.png", bytes_of("aaaa"));
  g.files.put("b.ogg", bytes_of("bbbb"));
  g.start();
  LoadRecord a;
  a.data = bytes_of("aaaa");
  // Put in category 0, so the request for category 3 below must neither copy nor move it.
  g.cache.insert(0, "a.png", *fake_decode(a));
  ASSERT_TRUE(g.cache.request_preload(3, "a"));        // cached in another category
  ASSERT_TRUE(g.cache.request_preload(3, "missing"));  // not found
  ASSERT_TRUE(g.cache.request_preload(3, "b.ogg"));    // no image under that name
  g.preload_all();
  EXPECT_TRUE(g.cache.names(3).empty());
  EXPECT_EQ(g.cache.names(0), std::vector<std::string>{"a.png"});
  EXPECT_TRUE(g.reporter.requests.empty());
  EXPECT_TRUE(g.notices.messages.empty());

  // Bad categories and an overlong name are refused at the request, before anything is queued.
  EXPECT_FALSE(g.cache.request_preload(4, "a"));
  EXPECT_FALSE(g.cache.request_preload(-1, "a"));
  EXPECT_FALSE(g.cache.request_preload(0, std::string(261, 'a')));
  // The queue was drained above, so exactly kRing requests fit. This also shows that the three
  // refused ones took no place.
  for (std::size_t i = 0; i < ImageCache::kRing; ++i) ASSERT_TRUE(g.cache.request_preload(0, "a"));
  EXPECT_FALSE(g.cache.request_preload(0, "a"));
  EXPECT_EQ(g.cache.pending_preloads(), ImageCache::kRing);
}

TEST(ImageCacheTest, PreloadThreadFillsTheCacheAndStops) {
  ImageGame g;
  g.files.put("bg\\a.png", bytes_of("abc"));
  g.start();
  g.preloader->start();
  ASSERT_TRUE(g.cache.request_preload(0, "bg\\a"));
  // Waits up to 500 * 10 ms = 5 seconds, but ends as soon as the image appears.
  for (int i = 0; i < 500 && g.cache.names(0).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Stopped before the checks, so the thread can't change the cache or the queue while they are
  // read.
  g.preloader->stop();
  EXPECT_EQ(g.cache.names(0), std::vector<std::string>{"bg\\a.png"});
  EXPECT_EQ(g.cache.pending_preloads(), 0u);
}

}  // namespace
}  // namespace kivra
