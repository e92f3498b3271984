// Scripts that attach archives made by our writer to layers, show their
// frames, read their header values and release them; the layer's pixels
// are compared with libjpeg-turbo's own decode of the same streams.
#include <gtest/gtest.h>

#include "archive_fixture.h"

namespace kivra::graphics::testing_layers {
namespace {

std::uint32_t bgr(const LayerRecord& layer, int x, int y) {
  const std::uint8_t* p = layer.owned_pixels->pixel(x, y);
  return p[0] | p[1] << 8 | p[2] << 16;
}

// Alpha kind 2: the alpha bytes come from the alpha images, but the layer
// is drawn opaque, so the screen shows each frame's colours as they are.
TEST(FrameArchiveScripts, FramesShowAsTheLibraryDecodesThemAndReachTheScreen) {
  const faw::ArchiveRecipe recipe = archive_recipe({{8, 6}, {5, 4}}, 2, {11, -22, 0x7FFFFFFF});
  ArchiveHarness h("frames", {{"anim/movie.kfa", faw::write_frame_archive(recipe)}});
  ASSERT_TRUE(h.start(R"(
.var r int[8]
set_layer name="m" number=1 file="" x=3 y=2
wait frames=1
frame_archive name="m" number=1 file="Anim/Movie.KFA"
wait frames=1
frame_archive name="m" number=1 frame=0
wait frames=1
frame_archive name="m" number=1 frame=1
wait frames=1
frame_archive name="m" number=1 frame=99
wait frames=1
frame_archive name="m" number=1 frame=-5
wait frames=1
frame_archive name="m" number=1 frame=0x100000001
wait frames=1
get_frame_archive name="m" number=1 var=r[0] frame_count=1
get_frame_archive name="m" number=1 var=r[1] value16=1
get_frame_archive name="m" number=1 var=r[2] value20=1
get_frame_archive name="m" number=1 var=r[3] value24=1
release_frame_archive name="m" number=1
get_frame_archive name="m" number=1 var=r[4] frame_count=1
frame_archive name="m" number=1 frame=0
wait frames=1
)"));
  ASSERT_TRUE(h.frame());
  const std::uint32_t background = h.screen_pixel(3 + 7, 2 + 5) & 0xFFFFFF;
  LayerRecord& m = *h.record("W0/m.1");

  // Attaching alone changes nothing that is drawn.
  ASSERT_TRUE(h.frame());
  EXPECT_FALSE(h.frame_was_changed);
  ASSERT_TRUE(m.frame_archive);
  EXPECT_EQ(m.frame_archive->name(), "anim\\movie.kfa");
  EXPECT_EQ(m.width, 1);

  // The frame each step shows: 99 is past the end, -5 before the start,
  // 2^32 + 1 the script number 1.
  struct Step {
    const char* frame;
    std::size_t shown;
  };
  for (const Step s : {Step{"0", 0}, {"1", 1}, {"99", 1}, {"-5", 0}, {"2^32 + 1", 1}}) {
    ASSERT_TRUE(h.frame()) << s.frame;
    EXPECT_TRUE(h.frame_was_changed) << s.frame;
    EXPECT_EQ(frame_mismatches(m, recipe.frames[s.shown], true), 0) << s.frame;
    EXPECT_FALSE(m.has_alpha) << s.frame;
    for (auto [x, y] : {std::pair{0, 0}, {4, 3}, {m.width - 1, m.height - 1}})
      EXPECT_EQ(h.screen_pixel(3 + x, 2 + y) & 0xFFFFFF, bgr(m, x, y)) << s.frame;
    // The larger first frame's area is drawn again once the layer shrinks.
    if (s.shown == 1) {
      EXPECT_EQ(h.screen_pixel(3 + 7, 2 + 5) & 0xFFFFFF, background) << s.frame;
    }
  }

  // Header values, then release: the layer keeps the last frame as its
  // image, and showing without an archive does nothing.
  h.run_to_end();
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  const std::vector<std::int64_t> values = {2, 11, -22, 0x7FFFFFFF, 0};
  for (std::size_t k = 0; k < values.size(); ++k)
    EXPECT_EQ(h.vm.variables().at(1000).integers.at(k), values[k]) << "result " << k;
  EXPECT_FALSE(m.frame_archive);
  EXPECT_EQ(h.archives.size(), 0u);
  EXPECT_FALSE(h.frame_was_changed);
  EXPECT_EQ(frame_mismatches(m, recipe.frames[1], true), 0);
}

// Alpha kind 1 marks the layer as having alpha; a second archive replaces
// the first, and the next frame comes from it.
TEST(FrameArchiveScripts, ASecondArchiveReplacesTheFirst) {
  const faw::ArchiveRecipe first = archive_recipe({{4, 4}, {4, 4}}, 1);
  const faw::ArchiveRecipe second = archive_recipe({{6, 2}}, 0);
  ArchiveHarness h("second", {{"a.kfa", faw::write_frame_archive(first)},
                              {"b.kfa", faw::write_frame_archive(second)}});
  ASSERT_TRUE(h.start(R"(
set_layer name="m" number=1 file=""
frame_archive name="m" number=1 file="a.kfa" frame=1
wait frames=1
frame_archive name="m" number=1 file="b.kfa"
frame_archive name="m" number=1 frame=1
wait frames=1
)"));
  ASSERT_TRUE(h.frame());
  LayerRecord& m = *h.record("W0/m.1");
  EXPECT_EQ(frame_mismatches(m, first.frames[1], true), 0);
  EXPECT_TRUE(m.has_alpha);
  ASSERT_TRUE(h.frame());
  EXPECT_EQ(frame_mismatches(m, second.frames[0], false), 0);
  EXPECT_FALSE(m.has_alpha);
  EXPECT_EQ(m.frame_archive->frame_count(), 1);
  EXPECT_EQ(h.archives.size(), 1u);  // the first one is gone
  EXPECT_EQ(h.numbers(), std::vector<int>{});
}

// A layer that never had pixels is 1 x 1 without a buffer: a frame of that
// size still gets a buffer of its own to be written into.
TEST(FrameArchiveScripts, ALayerWithoutPixelsTakesAFrameOfItsNominalSize) {
  const faw::ArchiveRecipe one = archive_recipe({{1, 1}}, 1);
  ArchiveHarness h("bare", {{"one.kfa", faw::write_frame_archive(one)}});
  LayerRecord& e = *layer_of(*h.tree.create_layer("W0/e.1", 3));
  ASSERT_FALSE(e.owned_pixels);
  ASSERT_EQ(e.width, 1);
  ASSERT_TRUE(h.start(R"(frame_archive name="e" number=1 file="one.kfa" frame=0)"));
  h.run_to_end();
  EXPECT_EQ(frame_mismatches(e, one.frames[0], true), 0);
  EXPECT_TRUE(e.has_alpha);
  EXPECT_EQ(h.numbers(), std::vector<int>{});
}

// Each script runs after "m.1" got a two-frame 8 x 6 archive and shows its
// first frame; "g/" is a layer set.
TEST(FrameArchiveScripts, RefusalsAndTheArchiveThatStays) {
  const faw::ArchiveRecipe movie = archive_recipe({{8, 6}, {8, 6}}, 0);
  const Bytes movie_file = faw::write_frame_archive(movie);
  faw::ArchiveDamage cut;
  cut.truncate_to = movie_file.size() - 1;
  std::map<std::string, Bytes> files = {
      {"movie.kfa", movie_file},
      {"other.kfa", faw::write_frame_archive(archive_recipe({{3, 2}}, 0))},
      {"wide.kfa", faw::write_frame_archive(archive_recipe({{8193, 1}}, 0))},
      {"cut.kfa", faw::write_frame_archive(movie, cut)},
  };
  struct Case {
    std::string script;
    std::vector<int> numbers;      // reported, in order
    std::string last_text;         // the last report's last text argument
    int frames;                    // of m.1's archive afterwards (0: none; -1: m.1 is gone)
    int width;                     // of m.1 afterwards
    std::size_t held;              // archives some record still holds
  };
  const Case cases[] = {
      {"frame_archive name=\"missing\" file=\"movie.kfa\"", {101250}, "W0/missing", 2, 8, 1},
      {"frame_archive name=\"missing\" number=3 frame=0", {101250}, "W0/missing.3", 2, 8, 1},
      {"frame_archive name=\"g/\" file=\"other.kfa\"", {101250}, "W0/g", 2, 8, 1},
      {"frame_archive file=\"other.kfa\" frame=0", {}, "", 2, 8, 1},  // no layer named
      {"frame_archive name=\"m\" number=1 file=\"Absent.kfa\" frame=0", {104010}, "absent.kfa", 2, 8, 1},
      {"frame_archive name=\"m\" number=1 file=\"cut.kfa\"", {104010}, "cut.kfa", 2, 8, 1},
      {"frame_archive name=\"m\" number=1 file=\"other.kfa\" frame=0", {}, "", 1, 3, 1},
      // A frame too wide for a layer is abandoned; the archive stays attached.
      {"frame_archive name=\"m\" number=1 file=\"wide.kfa\" frame=0", {100010}, "", 1, 8, 1},
      {"release_frame_archive name=\"m\" number=1\nframe_archive name=\"m\" number=1 frame=1",
       {}, "", 0, 8, 0},
      // The archive belongs to the record: it goes when the last name goes.
      {"delete_layer name=\"m\" number=1", {}, "", -1, 0, 0},
      {"set_layer name=\"n\" order=2 share=\"m.1\"\ndelete_layer name=\"m\" number=1", {}, "", -1, 0, 1},
  };
  for (const Case& c : cases) {
    ArchiveHarness h("refusals", files);
    ASSERT_TRUE(h.start("set_layer name=\"m\" number=1 file=\"\"\n"
                        "set_layer name=\"g/\" width=20 height=10 order=5\n"
                        "frame_archive name=\"m\" number=1 file=\"movie.kfa\" frame=0\n" +
                        c.script))
        << c.script;
    h.run_to_end();
    EXPECT_EQ(h.numbers(), c.numbers) << c.script;
    if (!c.last_text.empty() && !h.reporter.requests.empty()) {
      const auto& args = h.reporter.requests.back().args;
      ASSERT_FALSE(args.empty()) << c.script;
      EXPECT_EQ(std::get<std::string>(args.back()), c.last_text) << c.script;
    }
    EXPECT_EQ(h.archives.size(), c.held) << c.script;
    const LayerRecord* m = h.record("W0/m.1");
    if (c.frames < 0) {
      EXPECT_EQ(m, nullptr) << c.script;
      continue;
    }
    ASSERT_NE(m, nullptr) << c.script;
    EXPECT_EQ(m->frame_archive ? m->frame_archive->frame_count() : 0, c.frames) << c.script;
    EXPECT_EQ(m->width, c.width) << c.script;
    if (c.width == 8) {
      EXPECT_EQ(frame_mismatches(*m, movie.frames[0], false), 0) << c.script;
    }
  }
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
