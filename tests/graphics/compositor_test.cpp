#include "graphics/compositor/compositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "graphics/compositor/filters.h"
#include "scene_fixture.h"

namespace kivra::graphics {
namespace {

using namespace testing_scene;

// Several kinds of layer: opaque, alpha, masked, filtered, blend modes, a
// nested set that clips and a pass-through set that does not.
Scene busy_scene() {
  Scene s;
  s.sets = {{"W0/box", 20, 60, 50, 100, 40}, {"W0/free", 30, 0, 0, 15, 10}};
  LayerSpec back{"W0/back", 1, 200, 150};
  back.pattern = gradient;
  LayerSpec sprite{"W0/sprite", 5, 70, 60, 30, 20};
  sprite.pattern = checker;
  sprite.alpha = true;
  LayerSpec add{"W0/add", 6, 50, 40, 90, 70};
  add.mode = blend_add;
  add.opacity = 128;
  add.pattern = gradient;
  LayerSpec mask = hidden_mask(64, 32);
  LayerSpec masked{"W0/masked", 7, 64, 32, 10, 100};
  masked.pattern = gradient;
  masked.mask = "mask";
  masked.threshold = 128;
  masked.softness = 64;
  LayerSpec tinted{"W0/tinted", 8, 40, 40, 150, 5};
  tinted.pattern = checker;
  tinted.alpha = true;
  tinted.tone = 0xFF4080;
  tinted.saturation = 200;
  LayerSpec inner{"W0/box/inner", 1, 80, 80, -10, -10};
  inner.pattern = gradient;
  inner.mode = blend_multiply;
  LayerSpec loose{"W0/free/loose", 1, 30, 30, 170, 120};  // reaches off screen
  loose.colour = 0xFFE0A010;
  LayerSpec overlay{"W0/free/ov", 2, 40, 20, -20, 60};
  overlay.mode = blend_overlay;
  overlay.pattern = checker;
  overlay.alpha = true;
  overlay.opacity = 200;
  s.layers = {back, sprite, add, mask, masked, tinted, inner, loose, overlay};
  return s;
}

LayerSpec* find_spec(Scene& s, const std::string& path) {
  for (LayerSpec& l : s.layers)
    if (l.path == path) return &l;
  return nullptr;
}

// A change applied to a live world (with the marks a layer command makes)
// and to the scene description (to build the result from scratch).
struct Mutation {
  const char* name;
  std::function<void(World&)> live;
  std::function<void(Scene&)> scene;
};

void move(World& w, const std::string& path, std::int64_t x, std::int64_t y) {
  w.tree->mark_layer_changed(*w.node(path));
  w.record(path).x = x;
  w.record(path).y = y;
  w.tree->mark_layer_changed(*w.node(path));
}
void change(World& w, const std::string& path, const std::function<void(LayerRecord&)>& f) {
  w.tree->mark_layer_changed(*w.node(path));
  f(w.record(path));
  w.tree->mark_layer_changed(*w.node(path));
}

TEST(Compositor, IncrementalCompositionEqualsComposingAfresh) {
  const Mutation mutations[] = {
      {"move sprite", [](World& w) { move(w, "W0/sprite", 120, 90); },
       [](Scene& s) { find_spec(s, "W0/sprite")->x = 120, find_spec(s, "W0/sprite")->y = 90; }},
      {"move off screen", [](World& w) { move(w, "W0/add", -500, 3); },
       [](Scene& s) { find_spec(s, "W0/add")->x = -500, find_spec(s, "W0/add")->y = 3; }},
      {"opacity", [](World& w) { change(w, "W0/sprite", [](LayerRecord& r) { r.opacity = 77; }); },
       [](Scene& s) { find_spec(s, "W0/sprite")->opacity = 77; }},
      {"delete layer", [](World& w) { w.tree->remove(*w.node("W0/tinted")); },
       [](Scene& s) { std::erase_if(s.layers, [](auto& l) { return l.path == "W0/tinted"; }); }},
      {"delete pass-through set",
       [](World& w) { w.tree->remove(*w.tree->find("W0/free", trees::Kind::group)); },
       [](Scene& s) {
         s.sets.pop_back();
         std::erase_if(s.layers, [](auto& l) { return l.path.starts_with("W0/free/"); });
       }},
      {"reorder",
       [](World& w) {
         w.tree->change_draw_order(*w.node("W0/sprite"), 9);
         w.tree->mark_layer_changed(*w.node("W0/sprite"));
       },
       [](Scene& s) { find_spec(s, "W0/sprite")->key = 9; }},
      {"tone", [](World& w) { change(w, "W0/sprite", [](LayerRecord& r) { r.tone = 0x20FF80; }); },
       [](Scene& s) { find_spec(s, "W0/sprite")->tone = 0x20FF80; }},
      {"tone back",
       [](World& w) { change(w, "W0/tinted", [](LayerRecord& r) { r.tone = 0x808080; }); },
       [](Scene& s) { find_spec(s, "W0/tinted")->tone = 0x808080; }},
      {"saturation",
       [](World& w) { change(w, "W0/back", [](LayerRecord& r) { r.saturation = 0; }); },
       [](Scene& s) { find_spec(s, "W0/back")->saturation = 0; }},
      {"mask threshold",
       [](World& w) { change(w, "W0/masked", [](LayerRecord& r) { r.mask_threshold = 30; }); },
       [](Scene& s) { find_spec(s, "W0/masked")->threshold = 30; }},
      {"hide cover",
       [](World& w) { change(w, "W0/back", [](LayerRecord& r) { r.visible = false; }); },
       [](Scene& s) { find_spec(s, "W0/back")->visible = false; }},
      {"move clipped child", [](World& w) { move(w, "W0/box/inner", 20, 25); },
       [](Scene& s) { find_spec(s, "W0/box/inner")->x = 20, find_spec(s, "W0/box/inner")->y = 25; }},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(m.name);
    Scene scene = busy_scene();
    World live(scene);
    ASSERT_TRUE(live.frame());
    live.compositor.begin_frame(2);
    m.live(live);
    ASSERT_TRUE(live.frame());
    m.scene(scene);
    World fresh(scene);
    ASSERT_TRUE(fresh.frame());
    EXPECT_TRUE(live.bytes() == fresh.bytes());
  }
}

TEST(Compositor, WorkerCountsAndTiersGiveTheSameBytes) {
  World reference(busy_scene(), 1, RowTier::scalar);
  ASSERT_TRUE(reference.frame());
  for (RowTier tier : {RowTier::scalar, RowTier::sse2, RowTier::avx2})
    for (unsigned workers : {1u, 2u, 4u}) {
      World w(busy_scene(), workers, tier);
      ASSERT_TRUE(w.frame());
      EXPECT_TRUE(w.bytes() == reference.bytes()) << row_tier_name(tier) << " " << workers;
    }
}

Scene two_layers() {
  Scene s;
  s.width = 16;
  s.height = 8;
  LayerSpec below{"W0/below", 1, 16, 8};
  below.colour = 0xFF0000FF;
  LayerSpec top{"W0/top", 2, 8, 8};
  top.colour = 0xFF00FF00;
  s.layers = {below, top};
  return s;
}

TEST(Compositor, UncoveredAreaIsClearedAndCoveredAreaShowsTheCover) {
  World w(two_layers());
  ASSERT_TRUE(w.frame());
  EXPECT_EQ(w.pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(w.pixel(12, 0), 0xFF0000FFu);
  w.tree->remove(*w.node("W0/below"));
  ASSERT_TRUE(w.frame());
  EXPECT_EQ(w.pixel(12, 0), 0u);  // transparent black
  EXPECT_EQ(w.pixel(3, 3), 0xFF00FF00u);
  EXPECT_TRUE(w.window().present_rect.empty());  // reset after present
}

TEST(Compositor, OpacityOutsideItsRangeDrawsAsTheNearestEnd) {
  // Scripts may store any opacity; above 256 must not take the partial
  // routines (whose bytes would wrap), below 0 draws nothing.
  struct Case {
    int stored, drawn_as;
  };
  for (const Case c : {Case{300, 256}, Case{32767, 256}, Case{-40, 0}, Case{-32768, 0}})
    for (const int mode : {blend_normal, blend_add, blend_multiply})
      for (const bool alpha : {false, true}) {
        auto scene = [&](int opacity) {
          Scene s = two_layers();
          s.layers[1].pattern = gradient;
          s.layers[1].alpha = alpha;
          s.layers[1].mode = mode;
          s.layers[1].opacity = opacity;
          return s;
        };
        World stored(scene(c.stored)), drawn(scene(c.drawn_as));
        ASSERT_TRUE(stored.frame());
        ASSERT_TRUE(drawn.frame());
        EXPECT_EQ(stored.bytes(), drawn.bytes()) << c.stored << " mode " << mode << " alpha " << alpha;
      }
}

TEST(Compositor, OnlyDrawnPlainLayersCover) {
  // A texture layer or a pixel-less layer over everything must not stop
  // the drawing below it (and must not skip the clear).
  for (int variant = 0; variant < 3; ++variant) {
    Scene s = two_layers();
    LayerSpec cover{"W0/cover", 3, 16, 8};
    cover.colour = 0xFFFFFFFF;
    if (variant == 0) cover.image_kind = image_texture;
    if (variant == 1) cover.alpha = true, cover.colour = 0x00FFFFFF;
    if (variant == 2) cover.mode = 300 % 256;  // an invalid mode is drawn as normal
    s.layers.push_back(cover);
    World w(s);
    ASSERT_TRUE(w.frame());
    if (variant == 2) {
      EXPECT_EQ(w.pixel(12, 0), 0xFFFFFFFFu);
      EXPECT_TRUE(w.compositor.invalid_blend_mode_seen());
    } else {
      EXPECT_EQ(w.pixel(12, 0), 0xFF0000FFu) << variant;
    }
  }
  // A layer set in front never covers in the flattened picture.
  Scene s = two_layers();
  s.sets = {{"W0/front", 5, 16, 8}};
  World w(s);
  ASSERT_TRUE(w.frame());
  EXPECT_EQ(w.pixel(12, 0), 0xFF0000FFu);
}

TEST(Compositor, SetsClipOrPassThroughAndIgnoreTheirOwnVisibility) {
  Scene s;
  s.width = 40;
  s.height = 10;
  s.sets = {{"W0/clip", 1, 10, 10, 5, 0, false}, {"W0/pass", 2, 0, 0, 25, 0}};
  LayerSpec a{"W0/clip/a", 1, 30, 4, -3, 0};
  a.colour = 0xFF112233;
  LayerSpec b{"W0/pass/b", 1, 30, 4, -10, 5};
  b.colour = 0xFF445566;
  s.layers = {a, b};
  World w(s);
  ASSERT_TRUE(w.frame());
  EXPECT_EQ(w.pixel(4, 0), 0u);            // left of the clipping set
  EXPECT_EQ(w.pixel(5, 0), 0xFF112233u);   // inside it, though the set is invisible
  EXPECT_EQ(w.pixel(14, 0), 0xFF112233u);
  EXPECT_EQ(w.pixel(15, 0), 0u);           // right of it
  EXPECT_EQ(w.pixel(15, 5), 0xFF445566u);  // the 0x0 set does not clip
  EXPECT_EQ(w.pixel(39, 5), 0xFF445566u);
}

TEST(Compositor, MaskThresholdsSizesAndMissingPixels) {
  Scene s;
  s.width = 8;
  s.height = 2;
  LayerSpec mask = hidden_mask(8, 2);  // blue 0, 36, 72, ..., 255
  LayerSpec l{"W0/l", 1, 8, 2};
  l.colour = 0xFFFFFFFF;
  l.mask = "mask";
  l.threshold = 100;
  l.softness = 256;  // hard edge: shown where blue >= 156
  s.layers = {mask, l};
  World w(s);
  ASSERT_TRUE(w.frame());
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(w.pixel(x, 0) & 0xFFFFFF, x * 255 / 7 >= 156 ? 0xFFFFFFu : 0u) << x;

  struct Case {
    int threshold, mask_w;
    bool mask_pixels;
    std::uint32_t expected;  // at (0, 0)
    bool ok;
  } cases[] = {
      {256, 8, true, 0xFFFFFFFF, true},  // threshold 256 ignores the mask
      {256, 3, true, 0xFFFFFFFF, true},  // ... even a mask of the wrong size
      {0, 8, true, 0, true},             // threshold 0 hides the layer
      {100, 3, true, 0, false},          // size mismatch stops the composition
      {100, 8, false, 0xFFFFFFFF, true}, // a mask without pixels is no mask
  };
  for (const Case& c : cases) {
    Scene t = s;
    t.layers[1].threshold = c.threshold;
    t.layers[0].w = c.mask_w;
    World v(t);
    if (!c.mask_pixels) v.record("W0/mask").owned_pixels.reset();
    EXPECT_EQ(v.frame(), c.ok) << c.threshold << " " << c.mask_w;
    EXPECT_EQ(v.reporter.has(msg_mask_size_mismatch), !c.ok);
    if (c.ok) {
      EXPECT_EQ(v.pixel(0, 0), c.expected) << c.threshold;
    }
  }
}

TEST(Compositor, FiltersComeFromOwnedPixelsOnce) {
  Scene s;
  s.width = 4;
  s.height = 1;
  LayerSpec a{"W0/a", 1, 2, 1};
  a.colour = 0xFF645A50;  // r 100, g 90, b 80
  a.tone = 0xFF8080;
  s.layers = {a};
  World w(s);
  // A second name for the same record (same place), drawn on top in the
  // same frame: it must show the once-filtered pixels too.
  trees::Node* twin = w.tree->create_shared_layer("W0/twin", 2, *w.node("W0/a"));
  change(w, "W0/twin", [](LayerRecord& r) { r.x = 2; });
  ASSERT_TRUE(w.frame());
  // Red lifted once: 100 + ((155 * 127) >> 7) = 253; blue and green kept.
  EXPECT_EQ(w.pixel(0, 0), 0u);
  EXPECT_EQ(w.pixel(2, 0), 0xFFFD5A50u);
  EXPECT_EQ(w.pixel(3, 0), 0xFFFD5A50u);
  change(w, "W0/a", [](LayerRecord& r) { r.tone = 0x808080; });
  ASSERT_TRUE(w.frame());
  EXPECT_EQ(w.pixel(2, 0), 0xFF645A50u);
  EXPECT_NE(twin, nullptr);
}

TEST(Filters, ToneAndSaturationValues) {
  const std::uint8_t px[8] = {80, 90, 100, 7, 0, 128, 255, 9};
  std::uint8_t out[8];
  apply_tone(px, out, 2, 0);
  EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{0, 0, 0, 7, 0, 0, 0, 9}));
  apply_tone(px, out, 2, 0x808080);
  EXPECT_TRUE(std::equal(px, px + 8, out));
  apply_saturation(px, out, 2, 0);  // gray = (b + g + r) / 3
  EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{90, 90, 90, 7, 127, 127, 127, 9}));
  apply_saturation(px, out, 2, 128);
  EXPECT_TRUE(std::equal(px, px + 8, out));
  // Raising saturation keeps every channel in range and pushes away from gray.
  apply_saturation(px, out, 2, 256);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(out[6], 255);
  EXPECT_LT(out[0], 80);
  EXPECT_GT(out[2], 100);
  apply_saturation(px, out, 2, 100000);  // clamped like 256
  EXPECT_EQ(out[6], 255);
}

TEST(Compositor, OwnBufferCompositionDrawsChildSetsOpaque) {
  Scene s;
  s.width = 8;
  s.height = 4;
  s.sets = {{"W0/pic", 1, 4, 4, 0, 0}, {"W0/pic/sub", 2, 2, 2, 2, 2}};
  LayerSpec a{"W0/pic/a", 1, 4, 4};
  a.colour = 0x80C86432;  // alpha 128 over the cleared buffer
  a.alpha = true;
  s.layers = {a};
  World w(s);
  trees::Node* pic = w.tree->find("W0/pic", trees::Kind::group);
  ASSERT_TRUE(w.compositor.compose_own_buffer(*pic));
  const PixelBuffer& b = *w.record("W0/pic").owned_pixels;
  // w = 129: 200 -> 100, 100 -> 50, 50 -> 25; the target alpha stays 0.
  EXPECT_EQ(b.pixel(0, 0)[0], 25);
  EXPECT_EQ(b.pixel(0, 0)[1], 50);
  EXPECT_EQ(b.pixel(0, 0)[2], 100);
  EXPECT_EQ(b.pixel(0, 0)[3], 0);
  // The empty child set is drawn as an opaque picture: black.
  EXPECT_EQ(b.pixel(3, 3)[0], 0);
  EXPECT_EQ(b.pixel(3, 3)[2], 0);
  EXPECT_FALSE(w.record("W0/pic").has_alpha);
}

TEST(Compositor, OwnBufferCompositionTakesChildSetsAtTheExtremePositions) {
  // A script may park a set at any 64-bit position: its picture lies far
  // outside and nothing of it is drawn.
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  Scene s;
  s.width = 8;
  s.height = 4;
  s.sets = {{"W0/pic", 1, 4, 4, 0, 0}, {"W0/pic/low", 2, 2, 2, lowest, lowest},
            {"W0/pic/high", 3, 2, 2, highest, highest}};
  LayerSpec a{"W0/pic/a", 1, 4, 4};
  a.colour = 0xFF102030;
  s.layers = {a};
  World w(s);
  trees::Node* pic = w.tree->find("W0/pic", trees::Kind::group);
  ASSERT_TRUE(w.compositor.compose_own_buffer(*pic));
  const PixelBuffer& b = *w.record("W0/pic").owned_pixels;
  EXPECT_EQ(b.pixel(3, 3)[0], 0x30);
  EXPECT_EQ(b.pixel(0, 0)[2], 0x10);
}

TEST(Compositor, BlendLayerClipsToEveryBuffer) {
  World w(two_layers());
  LayerRecord& top = w.record("W0/top");
  auto target = PixelBuffer::allocate(4, 4, w.reporter);
  // Far larger than either buffer, and starting outside them.
  ASSERT_TRUE(w.compositor.blend_layer(*target, top, nullptr, "top", {-2, -2, -1, -1, 100, 100}));
  EXPECT_EQ(target->pixel(0, 0)[1], 0);
  EXPECT_EQ(target->pixel(1, 1)[1], 0xFF);
  EXPECT_EQ(target->pixel(3, 3)[1], 0xFF);
  EXPECT_TRUE(w.compositor.blend_layer(*target, top, nullptr, "top", {0, 0, 900, 900, 5, 5}));
}

// The screen drawn one layer at a time over the whole cleared screen, row
// by row through the scalar routines (a scene of plain layers and one mask
// "W0/mask"); empty when the buffer cannot be had.
std::vector<std::uint8_t> drawn_layer_by_layer(const Scene& s) {
  World by_layer(s, 1, RowTier::scalar);
  auto expected = PixelBuffer::allocate(s.width, s.height, by_layer.reporter);
  if (!expected) return {};
  std::memset(expected->data(), 0, expected->stride() * static_cast<std::size_t>(s.height));
  const RowRoutines& rows = row_routines(RowTier::scalar);
  const PixelBuffer& mask_pixels = *by_layer.record("W0/mask").owned_pixels;
  for (const LayerSpec& l : s.layers) {
    if (!l.visible || l.opacity == 0) continue;
    const PixelBuffer& src = *by_layer.record(l.path).owned_pixels;
    const MaskWeights weights = build_mask_weights(l.opacity, l.threshold, l.softness);
    const int x0 = std::max<int>(0, static_cast<int>(l.x));
    const int x1 = std::min<int>(s.width, static_cast<int>(l.x) + l.w);
    for (int y = std::max<int>(0, static_cast<int>(l.y));
         y < std::min<int>(s.height, static_cast<int>(l.y) + l.h) && x0 < x1; ++y) {
      std::uint8_t* t = expected->pixel(x0, y);
      const int sx = x0 - static_cast<int>(l.x), sy = y - static_cast<int>(l.y);
      const std::uint8_t* p = src.pixel(sx, sy);
      const int index = routine_index(l.mode, l.opacity);
      if (!l.mask.empty())
        (l.alpha ? rows.masked_alpha[l.mode] : rows.masked[index])(
            t, p, mask_pixels.pixel(sx, sy), weights.weight, x1 - x0);
      else
        (l.alpha ? rows.alpha[index] : rows.opaque[index])(t, p, l.opacity, x1 - x0);
    }
  }
  return {expected->data(), expected->data() + expected->stride() * s.height};
}

// Many overlapping layers, some reaching past every edge, through all
// modes, families and opacities: composing the window in row bands (every
// layer over one band, then the next band) gives the bytes of drawing each
// layer over the whole screen in turn, whatever the worker count and tier.
TEST(Compositor, BandCompositionEqualsDrawingLayerByLayer) {
  Scene s;
  s.width = 301;
  s.height = 203;
  s.layers.push_back(hidden_mask(64, 48));
  const Pattern patterns[] = {gradient, checker, solid};
  const int opacities[] = {256, 128, 1, 0, 200};
  for (int i = 0; i < 48; ++i) {
    const bool masked = i % 7 == 3;
    LayerSpec l{"W0/l" + std::to_string(i), i + 1, masked ? 64 : 40 + (i * 37) % 200,
                masked ? 48 : 30 + (i * 53) % 150, (i * 71) % 340 - 40, (i * 29) % 240 - 30};
    l.pattern = patterns[i % 3];
    l.colour = 0x80000000u | static_cast<std::uint32_t>(i * 0x050A0F);
    l.alpha = i % 2 == 0;
    l.mode = i % blend_mode_count;
    l.opacity = opacities[i % 5];
    if (masked) {
      l.mask = "mask";
      l.threshold = 100 + i;
      l.softness = i * 5;
    }
    s.layers.push_back(l);
  }

  const std::vector<std::uint8_t> want = drawn_layer_by_layer(s);
  ASSERT_FALSE(want.empty());

  for (RowTier tier : {RowTier::scalar, best_row_tier(true, true)})
    for (unsigned workers : {1u, 3u, 4u}) {
      World banded(s, workers, tier);
      ASSERT_TRUE(banded.frame());
      EXPECT_TRUE(banded.bytes() == want) << row_tier_name(tier) << " " << workers;
    }
}

// A tall window is handed to the threads in a few long stretches, and one
// thread draws it in cache-sized stretches; neither split may lose or
// repeat a row, whatever the worker count (the heights divide unevenly).
TEST(Compositor, LongStretchesCoverEveryRow) {
  Scene s;
  s.width = 320;
  s.height = 3331;
  s.layers.push_back(hidden_mask(320, 3331));
  for (int i = 0; i < 6; ++i) {
    // Full-screen layers and strips that straddle the stretch edges.
    const bool full = i < 3;
    LayerSpec l{"W0/l" + std::to_string(i), i + 1, full ? 320 : 200,
                full ? 3331 : 700 + 97 * i, full ? 0 : 13 * i, full ? 0 : 400 * i - 300};
    l.pattern = i % 2 ? gradient : checker;
    l.alpha = i != 0;
    l.mode = i == 4 ? blend_multiply : blend_normal;
    l.opacity = i == 5 ? 160 : 256;
    if (i == 2) {
      l.mask = "mask";
      l.threshold = 90;
      l.softness = 40;
    }
    s.layers.push_back(l);
  }
  const std::vector<std::uint8_t> want = drawn_layer_by_layer(s);
  ASSERT_FALSE(want.empty());
  for (unsigned workers : {1u, 3u, 4u}) {
    World w(s, workers, RowTier::scalar);
    ASSERT_TRUE(w.frame());
    EXPECT_TRUE(w.bytes() == want) << workers;
  }
}

}  // namespace
}  // namespace kivra::graphics
