// Rendering and measuring characters through the slot cells, the spread
// passes, clipping, and the glyph cache (which must not change a pixel).
#include <gtest/gtest.h>

#include "tests/text/fake_glyphs.h"
#include "text/glyph_renderer.h"

namespace kivra::text::testing {
namespace {

struct Rig {
  PatternSource source;
  FontList fonts = three_fonts();
  GlyphRenderer renderer{source, fonts, nullptr};
};

TEST(Measure, AdvanceAndHeightByPitchClass) {
  Rig rig;
  struct Case {
    const char* name;
    std::int64_t font;
    std::uint8_t smoothing;
    std::string ch;
    int size, height;
    Measure want;
  } cases[] = {
      // Proportional: the largest ink column / 4 + 4, at most size; height
      // from the topmost ink row: (side - top) / 4 + 4, at most height.
      {"bar, smoothed", 0, 1, "I", 20, 20, {4, 20}},  // column 3: 3 / 4 + 4
      {"dot", 0, 1, ".", 20, 40, {4, 36}},  // (128 - 0) / 4 + 4
      {"block at size", 0, 0, "#", 20, 20, {8, 20}},  // column 19: 19/4 + 4 = 8
      {"block smoothed", 0, 1, "#", 20, 20, {20, 20}},
      {"space", 0, 1, " ", 20, 20, {4, 4}},
      {"space at size 3", 0, 1, " ", 3, 3, {3, 3}},
      {"fixed, single byte", 1, 1, "#", 20, 24, {10, 24}},
      {"fixed, double byte", 1, 1, "\x82\xa0", 20, 24, {20, 24}},
      {"other pitch", 2, 1, "#", 20, 20, {4, 4}},
      {"no such font", 9, 1, "#", 20, 20, {20, 20}},
  };
  for (const Case& c : cases) {
    FontSlot s;
    s.font = c.font;
    s.smoothing = c.smoothing;
    s.size = c.size;
    s.height = c.height;
    const Measure m = rig.renderer.render(0, s, c.ch);
    EXPECT_EQ(m.advance, c.want.advance) << c.name;
    EXPECT_EQ(m.height, c.want.height) << c.name;
  }
}

TEST(Measure, TheSlotCellFollowsTheSettingsAndIsClearedBetweenCharacters) {
  Rig rig;
  FontSlot s;
  rig.renderer.render(3, s, "#");
  EXPECT_EQ(rig.renderer.cell(3).side(), 128);  // 80 rounded down to 64, + 64
  rig.renderer.render(3, s, " ");
  EXPECT_FALSE(rig.renderer.cell(3).ink_extent().any);
  s.size = 64;
  rig.renderer.render(3, s, ".");
  EXPECT_EQ(rig.renderer.cell(3).side(), 320);
  EXPECT_TRUE(rig.renderer.cell(3).ink_extent().any);
  EXPECT_EQ(rig.renderer.cell(0).side(), 0);  // other slots untouched
}

// Draws '.' (one ink pixel at the cell's top-left, no smoothing, blended)
// with a spread and lists the pixels that got ink.
std::vector<std::pair<int, int>> spread_pixels(std::int64_t spread) {
  Rig rig;
  FontSlot s;
  s.smoothing = 0;
  s.blend = 1;
  s.size = s.height = 4;
  graphics::LayerRecord layer = layer_of_size(30, 30);
  rig.renderer.draw(layer, 0, s, ".", 10, 10, spread);
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      if (argb(*layer.owned_pixels, x, y) != 0) out.emplace_back(x, y);
  return out;
}

TEST(Draw, SpreadsThickenOrCastAShadow) {
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(spread_pixels(0), (P{{10, 10}}));
  EXPECT_EQ(spread_pixels(3), (P{{10, 7}, {7, 10}, {10, 10}, {13, 10}, {10, 13}}));
  // Spread 12: shadow offset 2 right, 2 down and diagonally, not at the pen.
  EXPECT_EQ(spread_pixels(12), (P{{12, 10}, {10, 12}, {12, 12}}));
}

TEST(Draw, AClippedCellDrawsNothingButAdvancesAndSetsAlpha) {
  Rig rig;
  FontSlot s;
  s.size = s.height = 8;
  graphics::LayerRecord layer = layer_of_size(10, 10, 0x01020304);
  layer.has_alpha = false;
  const std::uint64_t version = layer.pixel_version;
  EXPECT_EQ(rig.renderer.draw(layer, 0, s, "#", 5, 0, 0), 8);
  EXPECT_TRUE(layer.has_alpha);
  EXPECT_EQ(layer.pixel_version, version);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(argb(*layer.owned_pixels, x, y), 0x01020304u);
  // A layer without pixels only advances.
  graphics::LayerRecord empty;
  EXPECT_EQ(rig.renderer.draw(empty, 0, s, "#", 0, 0, 0), 8);
}

TEST(GlyphCache, CachedDrawingGivesTheSamePixelsAndRendersEachGlyphOnce) {
  const std::string text = "#I.# \x82\xa0I#";
  auto draw_all = [&](GlyphCache* cache, int& renders) {
    PatternSource source;
    FontList fonts = three_fonts();
    GlyphRenderer r(source, fonts, cache);
    graphics::LayerRecord layer = layer_of_size(400, 60);
    std::int64_t x = 0;
    for (int pass = 0; pass < 2; ++pass)
      for (std::uint8_t smoothing : {0, 1})
        for (std::int64_t size : {12, 20}) {
          FontSlot s;
          s.size = s.height = size;
          s.smoothing = smoothing;
          s.gradient = 5;
          s.colour_1 = 0x204060;
          for (std::size_t i = 0; i < text.size(); i += (static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1))
            x = (x + r.draw(layer, 1, s, text.substr(i, static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1),
                            x % 380, 20 * pass, 0)) % 380;
        }
    renders = source.drawn;
    return layer;
  };
  int plain_renders = 0, cached_renders = 0;
  GlyphCache cache;
  const graphics::LayerRecord plain = draw_all(nullptr, plain_renders);
  const graphics::LayerRecord cached = draw_all(&cache, cached_renders);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 400; ++x)
      ASSERT_EQ(argb(*plain.owned_pixels, x, y), argb(*cached.owned_pixels, x, y)) << x << "," << y;
  EXPECT_EQ(plain_renders, 2 * 2 * 2 * 8);
  EXPECT_EQ(cached_renders, 2 * 2 * 5);  // five different characters per size and smoothing
}

}  // namespace
}  // namespace kivra::text::testing
