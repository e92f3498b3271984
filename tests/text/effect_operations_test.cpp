// The layer effect command runs each family's operation with the arguments
// the script gave: every case runs `layer_effect` from a script and the same
// operation called directly on equal layers, and the pictures must agree.
// Then the command's own parts: the exchange of two layers in the tree, the
// message boxes, the GPU hand-offs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "graphics/effects/operations.h"
#include "graphics/emote/recording_entries.h"
#include "tests/text/text_harness.h"

namespace kivra::text::testing {
namespace {

using graphics::EffectRect;
using graphics::EffectTarget;
using graphics::FilterArgs;
using graphics::FilterEffect;
using graphics::LayerRecord;
using graphics::PasteEffect;

// A picture whose every pixel differs from its neighbours, alpha included.
LayerRecord pattern(int w, int h, int seed) {
  LayerRecord r = layer_of_size(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = r.owned_pixels->pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 37 + y * 11 + seed * 13);
      p[1] = static_cast<std::uint8_t>(x * 5 + y * 53 + seed);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 29 + seed * 7);
      p[3] = static_cast<std::uint8_t>(96 + x * 17 + y * 9 + seed);
    }
  r.has_alpha = true;
  return r;
}

// The layers a case works on: a (the source, 8 x 6), b (10 x 7), c (9 x 5).
struct Layers {
  LayerRecord a = pattern(8, 6, 1), b = pattern(10, 7, 2), c = pattern(9, 5, 3);
};

void expect_same(const LayerRecord& got, const LayerRecord& want, const std::string& what) {
  EXPECT_EQ(got.width, want.width) << what;
  EXPECT_EQ(got.height, want.height) << what;
  EXPECT_EQ(got.has_alpha, want.has_alpha) << what;
  ASSERT_EQ(bool(got.owned_pixels), bool(want.owned_pixels)) << what;
  if (!got.owned_pixels) return;
  const graphics::PixelBuffer &g = *got.owned_pixels, &w = *want.owned_pixels;
  ASSERT_EQ(g.width(), w.width()) << what;
  ASSERT_EQ(g.height(), w.height()) << what;
  int differing = 0;
  for (int y = 0; y < g.height(); ++y)
    differing += std::memcmp(g.row(y), w.row(y), static_cast<std::size_t>(g.width()) * 4) != 0;
  EXPECT_EQ(differing, 0) << what << ": rows differ";
}

FilterArgs filter_args(std::uint32_t value, std::uint32_t value_2 = 0, std::int64_t direction = 1) {
  FilterArgs a;
  a.value = value;
  a.value_2 = value_2;
  a.direction = direction;
  return a;
}

TEST(EffectOperations, EachFamilyGivesWhatItsOperationGives) {
  using Direct = std::function<int(EffectTarget&)>;
  struct Case {
    const char* args;  // after name="a"; b and c are always there
    bool to_b, to_c;   // the direct call's destinations 1 and 2
    Direct direct;
  };
  const auto filter = [](FilterEffect e, EffectRect r, FilterArgs a) {
    return [=](EffectTarget& t) { return graphics::run_filter_effect(e, t, r, a); };
  };
  const auto resize = [](graphics::ResizeArgs a) {
    return [=](EffectTarget& t) { return graphics::resize_effect(t, a); };
  };
  const auto paste = [](PasteEffect e, std::int64_t x, std::int64_t y) {
    return [=](EffectTarget& t) { return graphics::paste_effect(e, t, x, y); };
  };
  const EffectRect whole{0, 0, 7, 5}, inner{1, 1, 5, 4};
  const Case cases[] = {
      // Resizes take the rectangle and size in 1/100 pixel, pixels x 100 when whole.
      {"resize=1 x0=1 y0=1 x1=4 y1=3 width=8 height=8", false, false,
       resize({100, 100, 400, 300, 800, 800, 10})},
      {"resize_smooth=1 fine_x0=50 fine_y0=20 fine_x1=650 fine_y1=480 fine_width=1250 fine_height=930 to=\"b\"",
       true, false, resize({50, 20, 650, 480, 1250, 930, 21})},
      {"resize_bicubic=1 x0=-1 x1=9 width=5 height=4", false, false, resize({-100, 0, 900, 500, 500, 400, 31})},
      {"resize_supersample=1 width=3 height=3 to=\"b\"", true, false, resize({0, 0, 700, 500, 300, 300, 41})},
      {"resize_lanczos=1 width=12 height=9", false, false, resize({0, 0, 700, 500, 1200, 900, 51})},
      {"resize_smooth=2 width=4 height=4", false, false, resize({0, 0, 700, 500, 400, 400, 22})},
      {"rotate=2 value=33", false, false, [](EffectTarget& t) { return graphics::rotate_effect(t, {33, 12, false}); }},
      {"rotate=1 value=90 to=\"b\"", true, false,
       [](EffectTarget& t) { return graphics::rotate_effect(t, {90, 11, false}); }},
      {"rotate_smooth=1 value=-45", false, false,
       [](EffectTarget& t) { return graphics::rotate_effect(t, {-45, 0, true}); }},
      // The filter dispatcher: colour, whole-image, moves, blurs, copies.
      {"saturation=1 value=100 x0=1 y0=1 x1=5 y1=4", false, false,
       filter(FilterEffect::saturation, inner, filter_args(100))},
      {"tone=1 value=0x204060 to=\"b\"", true, false, filter(FilterEffect::tone, whole, filter_args(0x204060))},
      {"sepia=1 x0=1 y0=1 x1=5 y1=4", false, false, filter(FilterEffect::sepia, inner, filter_args(0))},
      {"brightness=1 value=200", false, false, filter(FilterEffect::brightness, whole, filter_args(200))},
      {"threshold=1 value=100 x0=1 y0=1 x1=5 y1=4", false, false,
       filter(FilterEffect::threshold, inner, filter_args(100))},
      {"flip_vertical=1 y0=1 y1=4", false, false, filter(FilterEffect::flip_vertical, {0, 1, 7, 4}, filter_args(0))},
      {"mirror=1 x0=2 to=\"b\"", true, false, filter(FilterEffect::mirror, {2, 0, 7, 5}, filter_args(0))},
      {"mosaic=1 value=3", false, false, filter(FilterEffect::mosaic, whole, filter_args(3))},
      {"blur=1 value=2 x0=1 y0=1 x1=5 y1=4", false, false, filter(FilterEffect::blur, inner, filter_args(2))},
      {"box_blur=1 value=1", false, false, filter(FilterEffect::box_blur, whole, filter_args(1))},
      {"box_shadow=1 value=2 to=\"b\"", true, false, filter(FilterEffect::box_shadow, whole, filter_args(2))},
      {"scatter=1 value=1", false, false, filter(FilterEffect::scatter, whole, filter_args(1))},
      {"wave=1 value=3 value2=7", false, false, filter(FilterEffect::wave, whole, filter_args(3, 7))},
      {"twirl=1 value=60 x0=1 y0=1 x1=5 y1=4", false, false, filter(FilterEffect::twirl, inner, filter_args(60))},
      {"negative=1 to=\"b\"", true, false, filter(FilterEffect::negative, whole, filter_args(0))},
      {"fill_colour=1 value=0x123456 x0=1 y0=1 x1=5 y1=4", false, false,
       filter(FilterEffect::fill_colour, inner, filter_args(0x123456))},
      {"set_alpha=1 value=255", false, false, filter(FilterEffect::set_alpha, whole, filter_args(255))},
      {"fill_argb=1 value=0x80102030 to=\"b\"", true, false,
       filter(FilterEffect::fill_argb, whole, filter_args(0x80102030u))},
      {"alpha_gradient=2 value=1 value2=4 x0=2 x1=5", false, false,
       filter(FilterEffect::alpha_gradient, {2, 0, 5, 5}, filter_args(1, 4, 2))},
      {"alpha_gradient=1 value=6 value2=2", false, false,
       filter(FilterEffect::alpha_gradient, whole, filter_args(6, 2, 1))},
      {"copy_with_properties=1 to=\"b\" x0=1 y0=1 x1=5 y1=4", true, false,
       filter(FilterEffect::copy_with_properties, inner, filter_args(0))},
      {"copy_image=1 to=\"b\"", true, false, filter(FilterEffect::copy_image, whole, filter_args(0))},
      // Layer to layer: the position is used as given.
      {"paste_over=1 to=\"b\" x0=3 y0=-2", true, false, paste(PasteEffect::paste_over, 3, -2)},
      {"paste_over_faded=1 to=\"b\" x0=-1 y0=2", true, false, paste(PasteEffect::paste_over_faded, -1, 2)},
      {"keep_different=1 to=\"b\" x0=1", true, false, paste(PasteEffect::keep_different, 1, 0)},
      {"keep_equal=1 to=\"b\"", true, false, paste(PasteEffect::keep_equal, 0, 0)},
      {"cross_fade=1 to=\"b\" to2=\"c\" x0=1 y0=-1 value=100", true, true,
       [](EffectTarget& t) { return graphics::cross_fade_effect(t, 1, -1, 100); }},
      // Structural.
      {"trim=1 value=15 value2=0x7F0", false, false, [](EffectTarget& t) { return graphics::trim_effect(t, 15, 0x7F0); }},
      {"trim=1 value=9 value2=120 to=\"b\"", true, false,
       [](EffectTarget& t) { return graphics::trim_effect(t, 9, 120); }},
      {"extend_canvas=1 x0=2 y0=-1 x1=-3 y1=4", false, false,
       [](EffectTarget& t) { return graphics::extend_canvas_effect(t, {2, -1, -3, 4}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TextHarness h;
    for (const char* name : {"W0/a", "W0/b", "W0/c"}) ASSERT_NE(h.tree.create_layer(name, 1), nullptr);
    Layers mine;
    *h.record("W0/a") = std::move(mine.a);
    *h.record("W0/b") = std::move(mine.b);
    *h.record("W0/c") = std::move(mine.c);
    ASSERT_TRUE(h.run(std::string("layer_effect name=\"a\" ") + c.args));
    EXPECT_TRUE(h.numbers().empty());
    EXPECT_TRUE(h.frame_was_changed);

    Layers want;
    RecordingReporter quiet;
    EffectTarget t{want.a, c.to_b ? &want.b : nullptr, c.to_c ? &want.c : nullptr, quiet, {}, nullptr};
    ASSERT_EQ(c.direct(t), 0);
    expect_same(*h.record("W0/a"), want.a, "a");
    expect_same(*h.record("W0/b"), want.b, "b");
    expect_same(*h.record("W0/c"), want.c, "c");
  }
}

struct ErrorHarness : TextHarness {
  std::vector<std::string> logged;
  ErrorHarness() {
    ctx.message_box = [this](std::string_view text) { boxes.emplace_back(text); };
    effects.log = [this](std::string_view line) { logged.emplace_back(line); };
    EXPECT_NE(tree.create_layer("W0/a", 1), nullptr);
    *record("W0/a") = pattern(8, 6, 1);
  }
};

TEST(EffectOperations, SizesTheCommandRefusesAndTheBoxesItShows) {
  struct Case {
    const char* args;
    std::vector<int> numbers;
    std::vector<std::string> boxes;
  } cases[] = {
      {"resize=1 width=8193 height=2", {101000}, {}},
      {"resize=1 fine_width=99 height=2", {101000}, {}},
      {"resize_lanczos=1 width=4", {101000}, {}},  // no height: 0
      {"resize=1 width=8192 height=1", {}, {}},
      {"extend_canvas=1 x0=-5 x1=-3", {}, {"リサイズ後のサイズが不正です。"}},
      {"extend_canvas=1 y1=-6", {}, {"リサイズ後のサイズが不正です。"}},
      // The absent bottom margin is the rectangle's default y1, 5.
      {"extend_canvas=1 x1=9000", {100010}, {"ＣＧサイズが大きすぎます。X=9008, Y=11"}},
      {"cross_fade=1 to=\"b\" value=3", {101298}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ErrorHarness h;
    const std::int32_t width = h.record("W0/a")->width;
    ASSERT_TRUE(h.run(std::string("layer_effect name=\"a\" ") + c.args));
    EXPECT_EQ(h.numbers(), c.numbers);
    EXPECT_EQ(h.boxes, c.boxes);
    if (!c.boxes.empty()) {
      EXPECT_EQ(h.record("W0/a")->width, width);  // the layer keeps its picture
    }
  }
}

TEST(EffectOperations, TheGpuHandOffsDoNothingAndSaySo) {
  ErrorHarness h;
  const LayerRecord want = pattern(8, 6, 1);
  ASSERT_TRUE(h.run("layer_effect name=\"a\" to=\"b\" paste_sprite=1\nlayer_effect name=\"a\" render_to_texture=1"));
  EXPECT_TRUE(h.numbers().empty());
  expect_same(*h.record("W0/a"), want, "a");
  ASSERT_EQ(h.logged.size(), 2u);
  EXPECT_NE(h.logged[0].find("paste_sprite"), std::string::npos);
  EXPECT_NE(h.logged[1].find("render_to_texture"), std::string::npos);
}

// After an exchange each name reaches the other's record at its own former
// place in the draw order; the places (and with 68 the looks) go with the names.
TEST(EffectOperations, SwapExchangesNamesAndOrderInTheTree) {
  for (const bool looks : {false, true}) {
    SCOPED_TRACE(looks);
    ErrorHarness h;
    ASSERT_NE(h.tree.create_layer("W0/b", 5), nullptr);
    LayerRecord* ra = h.record("W0/a");
    LayerRecord* rb = h.record("W0/b");
    *rb = pattern(10, 7, 2);
    ra->x = 3, ra->y = 4, ra->opacity = 100;
    rb->x = 30, rb->y = 40, rb->opacity = 200;
    ASSERT_TRUE(h.run(std::string("layer_effect name=\"a\" to=\"b\" ") +
                      (looks ? "swap_images_and_looks=1" : "swap_images=1")));
    EXPECT_TRUE(h.numbers().empty());
    EXPECT_EQ(h.record("W0/a"), rb);
    EXPECT_EQ(h.record("W0/b"), ra);
    EXPECT_EQ(h.node("W0/a")->key(), 1);
    EXPECT_EQ(h.node("W0/b")->key(), 5);
    EXPECT_EQ(rb->x, 3);  // name a keeps its place
    EXPECT_EQ(ra->y, 40);
    EXPECT_EQ(rb->opacity, looks ? 100 : 200);
  }
}

TEST(EffectOperations, SwapAcrossLayerSetsAndWhatItRefuses) {
  ErrorHarness h;
  ASSERT_NE(h.tree.create_layer_set("W0/s", 2, 0, 0), nullptr);
  ASSERT_NE(h.tree.create_layer("W0/s/b", 7), nullptr);
  LayerRecord* ra = h.record("W0/a");
  LayerRecord* rb = h.record("W0/s/b");
  ASSERT_TRUE(h.run("layer_effect name=\"a\" to=\"s/b\" swap_images=1"));
  EXPECT_TRUE(h.numbers().empty());
  EXPECT_EQ(h.record("W0/b"), ra);  // name b at a's former place reaches a's former record
  EXPECT_EQ(h.node("W0/b")->key(), 7);
  EXPECT_EQ(h.record("W0/s/a"), rb);
  EXPECT_EQ(h.node("W0/s/a")->key(), 1);
  EXPECT_EQ(h.record("W0/a"), nullptr);

  // A name that would meet a layer of the same name, and a layer set as the
  // source, are refused and change nothing.
  ErrorHarness taken;
  ASSERT_NE(taken.tree.create_layer("W0/b", 3), nullptr);
  ASSERT_NE(taken.tree.create_layer_set("W0/s", 2, 0, 0), nullptr);
  ASSERT_NE(taken.tree.create_layer("W0/s/b", 7), nullptr);
  LayerRecord* before = taken.record("W0/a");
  ASSERT_TRUE(taken.run("layer_effect name=\"a\" to=\"s/b\" swap_images=1"));
  EXPECT_EQ(taken.boxes.size(), 1u);
  EXPECT_EQ(taken.record("W0/a"), before);

  ErrorHarness set;
  ASSERT_NE(set.tree.create_layer_set("W0/s", 2, 4, 4), nullptr);
  ASSERT_TRUE(set.run("layer_effect name=\"s/\" to=\"a\" swap_images=1"));
  EXPECT_EQ(set.numbers(), std::vector<int>{101291});
}

// A copied E-mote image hands its player to the destination, which gives up
// its own; a copy of a layer onto itself keeps it.
TEST(EffectOperations, CopiesHandTheEmotePlayerOver) {
  emote::RecordingEntries fake;
  emote::EmoteLibrary library(fake.entries());
  ErrorHarness h;
  h.effects.emote = &library;
  ASSERT_NE(h.tree.create_layer("W0/b", 2), nullptr);
  const auto shared = [&](const char* path) {
    return dynamic_cast<graphics::LayerNodeRecord*>(h.node(path)->record())->record;
  };
  const std::vector<std::uint8_t> motion(12, 7);
  const emote::EmoteOwner a = std::shared_ptr<const void>(shared("W0/a")), b = std::shared_ptr<const void>(shared("W0/b"));
  const emote::PlayerHandle pa = library.load(a, motion, "a.psb").player, pb = library.load(b, motion, "b.psb").player;
  ASSERT_TRUE(pa && pb);
  h.record("W0/a")->image_kind = h.record("W0/b")->image_kind = graphics::image_emote;
  ASSERT_TRUE(h.run("layer_effect name=\"a\" to=\"a\" copy_image=1\nlayer_effect name=\"a\" to=\"b\" copy_image=1"));
  EXPECT_TRUE(h.numbers().empty());
  EXPECT_EQ(library.player_of(b), pa);
  EXPECT_FALSE(library.player_of(a));
  EXPECT_EQ(fake.live_players, (std::set<std::uintptr_t>{pa.value}));
  EXPECT_EQ(h.record("W0/a")->image_kind, graphics::image_texture);
  EXPECT_EQ(h.record("W0/b")->image_kind, graphics::image_emote);
}

}  // namespace
}  // namespace kivra::text::testing
