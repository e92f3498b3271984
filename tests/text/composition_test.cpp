// The glyph composition, pixel by pixel: gradients and their rotations,
// coverage, the blend rules, the spread passes and clipping.
#include <gtest/gtest.h>

#include "tests/text/fake_glyphs.h"
#include "text/composition.h"
#include "text/exact_division.h"

namespace kivra::text::testing {
namespace {

// A cell whose ink covers the whole d x e glyph area (at 4x when smoothing).
CellBitmap inked_cell(const TextLook& look) {
  CellBitmap c;
  c.reset(cell_side(look.size));
  const int scale = look.smoothing ? 4 : 1;
  for (int y = 0; y < scale * std::max(look.size, look.height); ++y)
    for (int x = 0; x < scale * look.size; ++x) c.set_ink(x, y);
  return c;
}

// The composition written the plain way, one pixel at a time with plain
// divisions, for comparing against the drawing code's faster form.
void reference_compose(graphics::PixelBuffer& image, const CellBitmap& cell, const TextLook& l, int X, int Y) {
  const int d = l.size, e = l.height;
  const Corners s = screen_corners(l);
  Corners c = s;
  if (l.rotation == 1) c = {s.top_right, s.bottom_right, s.top_left, s.bottom_left};
  if (l.rotation == 2) c = {s.bottom_right, s.bottom_left, s.top_right, s.top_left};
  if (l.rotation == 3) c = {s.bottom_left, s.top_left, s.bottom_right, s.top_right};
  auto ch = [](std::uint32_t v, int k) { return static_cast<int>(v >> (16 - 8 * k) & 0xFF); };  // r, g, b
  const int step = std::max(1, 100 * e / d);
  for (int r = 0; r < e; ++r) {
    const int sr = (l.smoothing ? 400 : 100) * r / step;
    if (sr + (l.smoothing ? 3 : 0) >= cell.side()) continue;
    for (int col = 0; col < d; ++col) {
      int colour[3];
      for (int k = 0; k < 3; ++k) {
        const int left = e > 1 ? ch(c.top_left, k) + (ch(c.bottom_left, k) - ch(c.top_left, k)) * r / (e - 1)
                               : ch(c.top_left, k);
        const int right = e > 1 ? ch(c.top_right, k) + (ch(c.bottom_right, k) - ch(c.top_right, k)) * r / (e - 1)
                                : ch(c.top_right, k);
        colour[k] = d > 1 ? left + (right - left) * col / (d - 1) : left;
      }
      int px = X + col, py = Y + r;
      if (l.rotation == 1) px = X + e - 1 - r, py = Y + col;
      if (l.rotation == 2) px = X + d - 1 - col, py = Y + e - 1 - r;
      if (l.rotation == 3) px = X + r, py = Y + d - 1 - col;
      std::uint8_t* p = image.pixel(px, py);
      if (l.smoothing) {
        int n = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) {
            const int bx = 4 * col + dx;
            n += (cell.row(sr + dy)[bx >> 3] & (0x80 >> (bx & 7))) == 0;
          }
        const int alpha = std::min(18 * n, 255);
        if (!l.blend) {
          p[0] = static_cast<std::uint8_t>(colour[2]), p[1] = static_cast<std::uint8_t>(colour[1]);
          p[2] = static_cast<std::uint8_t>(colour[0]), p[3] = static_cast<std::uint8_t>(alpha);
        } else {
          const int a = alpha + 1, P = p[3];
          const int next = P + a - ((P * a) >> 8) - 1;
          for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] + (colour[2 - k] - p[k]) * a / (next + 1));
          p[3] = static_cast<std::uint8_t>(next);
        }
      } else {
        const bool ink = (cell.row(sr)[col >> 3] & (0x80 >> (col & 7))) == 0;
        if (ink) {
          p[0] = static_cast<std::uint8_t>(colour[2]), p[1] = static_cast<std::uint8_t>(colour[1]);
          p[2] = static_cast<std::uint8_t>(colour[0]), p[3] = 255;
        } else if (!l.blend) {
          p[0] = p[1] = p[2] = 0, p[3] = 255;
        }
      }
    }
  }
}

// Random cells, looks and backgrounds: the drawing code gives exactly the
// plain form's pixels.
TEST(Composition, MatchesThePlainFormOnRandomCases) {
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 600; ++round) {
    TextLook l;
    l.size = 1 + static_cast<int>(next(40));
    l.height = 1 + static_cast<int>(next(40));
    l.colour_1 = next(0x1000000);
    l.colour_2 = next(0x1000000);
    l.gradient = static_cast<int>(next(9));
    l.rotation = next(4);
    l.smoothing = next(2) == 1;
    l.blend = next(2) == 1;
    // Every other round the busiest form: unrotated, smoothed, blended, one colour per row.
    if (round % 2) {
      l.rotation = 0;
      l.gradient = static_cast<int>(next(3));
      l.smoothing = l.blend = true;
    }
    CellBitmap cell;
    cell.reset(cell_side(l.size));
    const int inks = static_cast<int>(next(2000));
    for (int k = 0; k < inks; ++k) cell.set_ink(static_cast<int>(next(static_cast<std::uint32_t>(cell.side()))),
                                                static_cast<int>(next(static_cast<std::uint32_t>(cell.side()))));
    RecordingReporter quiet;
    auto ours = graphics::PixelBuffer::allocate(90, 90, quiet);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 90; ++x)
        for (int k = 0; k < 4; ++k) ours->pixel(x, y)[k] = static_cast<std::uint8_t>(next(4) == 0 ? 255 * (k == 3) : next(256));
    graphics::PixelBuffer plain = ours->clone();
    const int X = static_cast<int>(next(40)), Y = static_cast<int>(next(40));
    ASSERT_TRUE(compose_glyph(*ours, cell, l, X, Y));
    reference_compose(plain, cell, l, X, Y);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 90; ++x)
        ASSERT_EQ(argb(*ours, x, y), argb(plain, x, y)) << "round " << round << " at " << x << "," << y;
  }
}

// Every numerator and divisor the blend and the gradients can produce.
TEST(ExactDivision, BothFormsGiveTheTruncatedQuotientEverywhere) {
  for (int n = 1; n <= 256; ++n)
    for (int x = 0; x <= max_numerator; ++x) {
      const int q = x / n;
      if (divide(x, n) != q || divide(-x, n) != -q || float_divide(x, n) != q || float_divide(-x, n) != -q)
        FAIL() << x << " / " << n;
    }
}

TEST(Composition, CoverageTableCountsZeroBitsOfEachNibble) {
  const std::uint16_t* t = coverage_table();
  EXPECT_EQ(t[0xFF], 0);
  EXPECT_EQ(t[0x00], 4 * 256 + 4);
  EXPECT_EQ(t[0x0F], 4 * 256);
  EXPECT_EQ(t[0xA5], 2 * 256 + 2);
  EXPECT_EQ(coverage_alpha(0), 0);
  EXPECT_EQ(coverage_alpha(8), 144);
  EXPECT_EQ(coverage_alpha(14), 252);
  EXPECT_EQ(coverage_alpha(15), 255);
  EXPECT_EQ(coverage_alpha(16), 255);
}

TEST(Composition, MiddleColourTruncatesTowardZero) {
  TextLook l;
  l.gradient = 5;  // A, M / M, B
  l.colour_1 = 0x000000;
  l.colour_2 = 0xFFFFFF;
  EXPECT_EQ(screen_corners(l).top_right, 0x7F7F7Fu);
  std::swap(l.colour_1, l.colour_2);
  EXPECT_EQ(screen_corners(l).top_right, 0x808080u);
}

TEST(Composition, EveryGradientModeGivesItsCorners) {
  TextLook l;
  l.colour_1 = 0x102030;
  l.colour_2 = 0x305070;
  const std::uint32_t A = 0x102030, B = 0x305070, M = 0x203850;
  const Corners expected[] = {{A, A, A, A}, {A, A, B, B}, {B, B, A, A}, {A, B, A, B}, {B, A, B, A},
                              {A, M, M, B}, {M, A, B, M}, {B, M, M, A}, {M, B, A, M}};
  for (int mode = 0; mode <= 8; ++mode) {
    l.gradient = mode;
    const Corners c = screen_corners(l);
    EXPECT_EQ(c.top_left, expected[mode].top_left) << mode;
    EXPECT_EQ(c.top_right, expected[mode].top_right) << mode;
    EXPECT_EQ(c.bottom_left, expected[mode].bottom_left) << mode;
    EXPECT_EQ(c.bottom_right, expected[mode].bottom_right) << mode;
  }
}

// Gradient mode 1, red over blue: in every rotation the screen's top row is
// pure red and its bottom row pure blue; the cell is d wide and e tall
// unrotated, e wide and d tall for quarter turns.
TEST(Composition, VerticalGradientKeepsScreenOrientationInAllRotations) {
  for (bool smoothing : {false, true})
    for (int rot = 0; rot < 4; ++rot) {
      TextLook l;
      l.size = 8;
      l.height = 6;
      l.colour_1 = 0xFF0000;
      l.colour_2 = 0x0000FF;
      l.gradient = 1;
      l.rotation = rot;
      l.smoothing = smoothing;
      const CellBitmap cell = inked_cell(l);
      graphics::LayerRecord layer = layer_of_size(20, 20);
      ASSERT_TRUE(compose_glyph(*layer.owned_pixels, cell, l, 2, 3)) << rot;
      const int w = rot % 2 ? 6 : 8, h = rot % 2 ? 8 : 6;
      for (int x = 0; x < w; ++x) {
        EXPECT_EQ(argb(*layer.owned_pixels, 2 + x, 3), 0xFFFF0000u) << "rotation " << rot << " x " << x;
        EXPECT_EQ(argb(*layer.owned_pixels, 2 + x, 3 + h - 1), 0xFF0000FFu) << "rotation " << rot << " x " << x;
      }
      // Nothing outside the rotated cell.
      EXPECT_EQ(argb(*layer.owned_pixels, 2 + w, 3), 0u);
      EXPECT_EQ(argb(*layer.owned_pixels, 2, 3 + h), 0u);
      EXPECT_EQ(argb(*layer.owned_pixels, 1, 3), 0u);
    }
}

// A horizontal gradient (mode 3, A left and B right) walks the columns:
// colour = left + (right - left) * c / (d - 1), truncated.
TEST(Composition, HorizontalGradientInterpolatesPerColumn) {
  TextLook l;
  l.size = 4;
  l.height = 2;
  l.colour_1 = 0x000000;
  l.colour_2 = 0x0000FF;
  l.gradient = 3;
  l.smoothing = false;
  const CellBitmap cell = inked_cell(l);
  graphics::LayerRecord layer = layer_of_size(4, 2);
  ASSERT_TRUE(compose_glyph(*layer.owned_pixels, cell, l, 0, 0));
  const std::uint32_t blue[] = {0, 85, 170, 255};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(argb(*layer.owned_pixels, x, 1), 0xFF000000u | blue[x]) << x;
}

TEST(Composition, WithoutSmoothingReplaceMakesTheCellBlackApartFromTheInk) {
  TextLook l;
  l.size = 4;
  l.height = 4;
  l.colour_1 = l.colour_2 = 0x123456;
  l.smoothing = false;
  l.blend = false;
  CellBitmap cell;
  cell.reset(cell_side(4));
  cell.set_ink(1, 2);
  graphics::LayerRecord layer = layer_of_size(6, 6, 0x80ABCDEF);
  ASSERT_TRUE(compose_glyph(*layer.owned_pixels, cell, l, 1, 1));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
      const std::uint32_t want = !inside ? 0x80ABCDEFu : (x == 2 && y == 3) ? 0xFF123456u : 0xFF000000u;
      EXPECT_EQ(argb(*layer.owned_pixels, x, y), want) << x << "," << y;
    }
  // Blended, the pixels around the ink keep their value.
  l.blend = true;
  graphics::LayerRecord kept = layer_of_size(6, 6, 0x80ABCDEF);
  ASSERT_TRUE(compose_glyph(*kept.owned_pixels, cell, l, 1, 1));
  EXPECT_EQ(argb(*kept.owned_pixels, 2, 3), 0xFF123456u);
  EXPECT_EQ(argb(*kept.owned_pixels, 1, 1), 0x80ABCDEFu);
}

// Coverage of 4 x 4 blocks: half the sub-rows of each block inked gives 8
// of 16, alpha 144; the blend rule mixes it over the pixel's alpha.
TEST(Composition, SmoothedCoverageAndTheBlendRule) {
  TextLook l;
  l.size = 2;
  l.height = 1;
  l.colour_1 = l.colour_2 = 0xFFFFFF;
  l.smoothing = true;
  CellBitmap cell;
  cell.reset(cell_side(2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) cell.set_ink(x, y);  // rows 0-1 of 0-3, both blocks
  cell.set_ink(4, 2);  // one more in the right block: 9 of 16
  graphics::LayerRecord replaced = layer_of_size(2, 1, 0xFF00FF00);
  ASSERT_TRUE(compose_glyph(*replaced.owned_pixels, cell, l, 0, 0));
  EXPECT_EQ(argb(*replaced.owned_pixels, 0, 0), 0x90FFFFFFu);  // 144
  EXPECT_EQ(argb(*replaced.owned_pixels, 1, 0), 0xA2FFFFFFu);  // 162

  // a = 145 over P = 100: alpha 100 + 145 - (14500 >> 8) - 1 = 188;
  // a channel 0 becomes 0 + 255 * 145 / 189 = 195.
  l.blend = true;
  graphics::LayerRecord blended = layer_of_size(2, 1, 0x64000000);
  ASSERT_TRUE(compose_glyph(*blended.owned_pixels, cell, l, 0, 0));
  EXPECT_EQ(argb(*blended.owned_pixels, 0, 0), 0xBCC3C3C3u);
}

// A cell taller than wide reads each glyph row twice: the source row is
// 100 r / ((100 e) / d).
TEST(Composition, TallCellsStretchTheGlyphRows) {
  TextLook l;
  l.size = 4;
  l.height = 8;
  l.colour_1 = l.colour_2 = 0xFFFFFF;
  l.smoothing = false;
  CellBitmap cell;
  cell.reset(cell_side(4));
  for (int x = 0; x < 4; ++x) cell.set_ink(x, 1);  // glyph row 1
  graphics::LayerRecord layer = layer_of_size(4, 8);
  ASSERT_TRUE(compose_glyph(*layer.owned_pixels, cell, l, 0, 0));
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(argb(*layer.owned_pixels, 0, y), y == 2 || y == 3 ? 0xFFFFFFFFu : 0xFF000000u) << y;
}

TEST(Composition, CellsThatDoNotFitOrCannotBeMappedDrawNothing) {
  TextLook l;
  l.size = 4;
  l.height = 4;
  l.smoothing = false;
  const CellBitmap cell = inked_cell(l);
  struct Case {
    std::int64_t x, y, rotation;
    int size, height;
  } cases[] = {{-1, 0, 0, 4, 4}, {0, -1, 0, 4, 4}, {3, 0, 0, 4, 4}, {0, 3, 0, 4, 4}, {0, 0, 4, 4, 4},
               {0, 0, 8, 4, 4},  {0, 0, -1, 4, 4}, {0, 0, 0, 0, 4}, {0, 0, 0, 4, 0}, {2, 0, 1, 4, 6}};
  for (const Case& c : cases) {
    TextLook k = l;
    k.rotation = c.rotation;
    k.size = c.size;
    k.height = c.height;
    graphics::LayerRecord layer = layer_of_size(6, 6, 0x11223344);
    EXPECT_FALSE(compose_glyph(*layer.owned_pixels, cell, k, c.x, c.y)) << c.x << "," << c.y << " r" << c.rotation;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(argb(*layer.owned_pixels, x, y), 0x11223344u);
  }
}

// Settings stored as scripts left them are made safe where they are used.
TEST(Composition, StoredSettingsAreSanitisedForDrawing) {
  FontSlot s;
  s.size = -5;
  s.height = 900;
  s.colour_1 = 0x7F123456;
  s.colour_2 = -1;
  s.gradient = 99;
  const TextLook l = look_of(s);
  EXPECT_EQ(l.size, 0);
  EXPECT_EQ(l.height, 256);
  EXPECT_EQ(l.colour_1, 0x123456u);
  EXPECT_EQ(l.colour_2, 0x123456u);
  EXPECT_EQ(l.gradient, 0);
  EXPECT_EQ(cell_side(-5), 64);
  EXPECT_EQ(cell_side(20), 128);
  EXPECT_EQ(cell_side(8), 96);
  EXPECT_EQ(cell_side(256), 1088);
  // A wide flat cell (height 1 at size 256) reads only glyph row 0.
  TextLook flat;
  flat.size = 256;
  flat.height = 1;
  const CellBitmap cell = inked_cell(flat);
  graphics::LayerRecord layer = layer_of_size(256, 1);
  EXPECT_TRUE(compose_glyph(*layer.owned_pixels, cell, flat, 0, 0));
  EXPECT_EQ(argb(*layer.owned_pixels, 255, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kivra::text::testing
