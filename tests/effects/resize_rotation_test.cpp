// Resize (where the result goes and the five resamplers) and rotation on
// coded pictures: exact where the arithmetic is integer, and the same bytes
// with one or four workers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/effects/effect_fixture.h"

namespace kivra::graphics {
namespace {

ResizeArgs whole(int w, int h, int tw, int th, int variant) {
  return {0, 0, std::int64_t{w - 1} * 100, std::int64_t{h - 1} * 100, std::int64_t{tw} * 100, std::int64_t{th} * 100, variant};
}

TEST(Resize, NearestDoublesEachPixelAndIsZeroOutsideThePicture) {
  Scene s;
  s.source = record_with(coded(4, 4));
  auto t = s.target();
  ASSERT_EQ(resize_effect(t, whole(4, 4, 8, 8, 10)), 0);
  ASSERT_EQ(s.source.width, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(px(*s.source.owned_pixels, x, y), (Px{x / 2, y / 2, 7, 255}));
  Scene o;
  o.source = record_with(coded(4, 4));
  auto ot = o.target(true);
  ASSERT_EQ(resize_effect(ot, {200, 0, 500, 300, 400, 400, 10}), 0);  // columns 2..5 of a 4-wide picture
  EXPECT_EQ(px(*o.dest.owned_pixels, 1, 0), (Px{3, 0, 7, 255}));
  EXPECT_EQ(px(*o.dest.owned_pixels, 2, 0), (Px{}));
  EXPECT_EQ(px(*o.dest.owned_pixels, 3, 3), (Px{}));
}

TEST(Resize, ReusesOrShrinksTheDestinationsBuffer) {
  Scene s;
  s.source = record_with(coded(4, 4), true);
  s.dest = record_with(coded(8, 8));
  const std::uint8_t* before = s.dest.owned_pixels->data();
  auto t = s.target(true);
  ASSERT_EQ(resize_effect(t, whole(4, 4, 8, 8, 10)), 0);
  EXPECT_EQ(s.dest.owned_pixels->data(), before);
  EXPECT_EQ(px(*s.dest.owned_pixels, 7, 7), (Px{3, 3, 7, 255}));
  EXPECT_TRUE(s.dest.has_alpha);
  // 8 x 8 into a transposed size is not a reuse.
  ASSERT_EQ(resize_effect(t, whole(4, 4, 4, 16, 10)), 0);
  EXPECT_EQ(s.dest.width, 4);
  EXPECT_EQ(s.dest.height, 16);
  // Shrink in place: the buffer stays, the size fields follow.
  s.dest.shrink_in_place = true;
  before = s.dest.owned_pixels->data();
  ASSERT_EQ(resize_effect(t, whole(4, 4, 2, 2, 10)), 0);
  EXPECT_EQ(s.dest.owned_pixels->data(), before);
  EXPECT_EQ(s.dest.width, 2);
  EXPECT_EQ(s.dest.image_height, 2);
  EXPECT_EQ(s.dest.owned_pixels->width(), 2);
  EXPECT_EQ(px(*s.dest.owned_pixels, 1, 1), (Px{2, 2, 7, 255}));
}

TEST(Resize, ADestinationSharingTheSourceIsComputedThroughATemporary) {
  Scene s;
  s.source = record_with(coded(4, 4));
  s.source.shrink_in_place = true;
  EffectTarget t{s.source, &s.source, nullptr, s.reporter, {}, nullptr};
  ASSERT_EQ(resize_effect(t, {0, 0, 300, 300, 400, 400, 10}), 0);  // reuse onto itself: unchanged
  EXPECT_TRUE(same_pixels(*s.source.owned_pixels, coded(4, 4)));
  ASSERT_EQ(resize_effect(t, {200, 200, 300, 300, 200, 200, 10}), 0);  // shrink onto itself
  EXPECT_EQ(px(*s.source.owned_pixels, 0, 0), (Px{2, 2, 7, 255}));
  EXPECT_EQ(px(*s.source.owned_pixels, 1, 1), (Px{3, 3, 7, 255}));
}

TEST(Resize, UnknownVariantsAndMissingPixelsChangeNothing) {
  Scene s;
  s.source = record_with(coded(4, 4));
  auto t = s.target(true);
  for (int v : {0, 11, 22, 32, 52}) EXPECT_EQ(resize_effect(t, whole(4, 4, 8, 8, v)), 0);
  EXPECT_FALSE(s.dest.owned_pixels);
  Scene empty;
  auto e = empty.target(true);
  EXPECT_EQ(resize_effect(e, whole(4, 4, 8, 8, 31)), 0);
  EXPECT_FALSE(empty.dest.owned_pixels);
}

TEST(Resize, BicubicAtTheSameSizeIsTheIdentity) {
  const PixelBuffer pic = noise(16, 8, 1);
  RecordingReporter rep;
  PixelBuffer out = *PixelBuffer::allocate(16, 8, rep);
  bicubic_resize(pic, out, {0, 0, 15, 7});
  EXPECT_TRUE(same_pixels(out, pic));
}

// The bicubic rule read plainly: 8.8 positions, 4 x 4 taps, taps outside
// the picture's bytes skipped (one column outside a row reads the
// neighbouring row's edge pixel).
PixelBuffer plain_bicubic(const PixelBuffer& src, EffectRect r, int tw, int th) {
  RecordingReporter rep;
  PixelBuffer out = *PixelBuffer::allocate(tw, th, rep);
  const std::int64_t w = src.width(), h = src.height();
  auto k = [](int l) {
    const double t = l / 256.0;
    return static_cast<std::int64_t>(std::trunc(256 * (t <= 1 ? 1 - 2 * t * t + t * t * t : 4 - 8 * t + 5 * t * t - t * t * t)));
  };
  auto entry = [](std::int64_t i, std::int64_t n, std::int64_t span) { return ((i * 65536 / n) * span) >> 8; };
  std::int64_t row0 = 0, row1 = th, col0 = 0, col1 = tw;
  for (int i = 0; i < th; ++i) {
    const std::int64_t sy = r.y0 + (entry(i, th, r.height()) >> 8);
    if (sy < 0) row0 = i + 1;
    else if (sy >= h) { row1 = i; break; }
  }
  for (int i = 0; i < tw; ++i) {
    const std::int64_t sx = r.x0 + (entry(i, tw, r.width()) >> 8);
    if (sx < 0) col0 = i + 1;
    else if (sx >= w) { col1 = i; break; }
  }
  for (int j = row0; j < row1; ++j)
    for (int i = col0; i < col1; ++i) {
      const std::int64_t ey = entry(j, th, r.height()), ex = entry(i, tw, r.width());
      const std::int64_t sy = r.y0 + (ey >> 8), sx = r.x0 + (ex >> 8), fy = ey & 255, fx = ex & 255;
      const int dy[4] = {int(256 + fy), int(fy), int(256 - fy), int(512 - fy)};
      const int dx[4] = {int(256 + fx), int(fx), int(256 - fx), int(512 - fx)};
      std::int64_t sum[4] = {0, 0, 0, 0}, ws = 0;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
          const std::int64_t pos = ((sy - 1 + a) * w + sx - 1 + b) * 4;
          if (pos < 0 || pos >= w * h * 4) continue;
          const std::int64_t wt = k(dy[a]) * k(dx[b]) / 256;
          ws += wt;
          for (int c = 0; c < 4; ++c) sum[c] += wt * src.data()[pos + c];
        }
      if (ws == 0) ws = 1;
      for (int c = 0; c < 4; ++c) out.pixel(i, j)[c] = std::uint8_t(std::clamp<std::int64_t>(sum[c] / ws, 0, 255));
    }
  return out;
}

TEST(Resize, BicubicFollowsThePlainRuleUpDownAndOffThePicture) {
  const PixelBuffer pic = noise(23, 17, 9);
  struct Case {
    EffectRect r;
    int tw, th;
  } cases[] = {{{0, 0, 22, 16}, 50, 37}, {{0, 0, 22, 16}, 7, 5}, {{-4, -3, 30, 20}, 41, 29}, {{5, 2, 9, 6}, 13, 13}};
  for (const Case& c : cases) {
    RecordingReporter rep;
    PixelBuffer out = *PixelBuffer::allocate(c.tw, c.th, rep);
    bicubic_resize(pic, out, c.r);
    EXPECT_TRUE(same_pixels(out, plain_bicubic(pic, c.r, c.tw, c.th))) << c.tw;
  }
}

TEST(Resize, SupersampleKeepsAUniformInteriorAndZeroesOutside) {
  const PixelBuffer pic = make_buffer(8, 8, [](int, int) { return Px{200, 100, 50, 255}; });
  RecordingReporter rep;
  PixelBuffer out = *PixelBuffer::allocate(12, 12, rep);
  supersample_resize(pic, out, {0, 0, 700, 700}, 1200, 1200);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(px(out, x, y), (Px{200, 100, 50, 255})) << x << "," << y;
  PixelBuffer shifted = *PixelBuffer::allocate(4, 4, rep);
  supersample_resize(pic, shifted, {-300, 0, 400, 700}, 400, 400);  // starts 3 pixels left of the picture
  EXPECT_EQ(px(shifted, 0, 0), (Px{}));
  EXPECT_EQ(px(shifted, 3, 0), (Px{200, 100, 50, 255}));
}

TEST(Resize, SupersampleTiersGiveTheScalarBytes) {
  if (!row_tier_supported(RowTier::sse2)) GTEST_SKIP() << "processor lacks SSE2";
  // Runs of 0 and 255 reach both ends of every sum.
  std::mt19937 g(11);
  const PixelBuffer pic = make_buffer(37, 23, [&](int x, int y) {
    const int run = (x / 5 + y / 3) % 4;
    if (run < 2) return run ? Px{255, 255, 255, 255} : Px{};
    return Px{int(g() & 255), int(g() & 255), int(g() & 255), int(g() & 255)};
  });
  struct Case {
    EffectRect r;
    std::int64_t tw, th;
  } cases[] = {{{0, 0, 3600, 2200}, 6100, 4000}, {{0, 0, 3600, 2200}, 1300, 900}, {{-150, -40, 3800, 2400}, 5000, 3000},
               {{250, 170, 1975, 1033}, 2345, 1777}, {{0, 0, 3600, 2200}, 100, 100}, {{3600, 2200, 3600, 2200}, 700, 500}};
  WorkerPool pool(3);
  for (const Case& c : cases) {
    RecordingReporter rep;
    PixelBuffer scalar = *PixelBuffer::allocate(c.tw / 100, c.th / 100, rep);
    PixelBuffer simd = *PixelBuffer::allocate(c.tw / 100, c.th / 100, rep);
    supersample_resize(pic, scalar, c.r, c.tw, c.th, nullptr, RowTier::scalar);
    supersample_resize(pic, simd, c.r, c.tw, c.th, &pool, RowTier::sse2);
    EXPECT_TRUE(same_pixels(scalar, simd)) << c.tw << "x" << c.th;
  }
}

TEST(Resize, LanczosAtTheSameSizeLosesTwoPerColourByte) {
  // Each of the two passes divides by one plus the weight sum (65536), so a
  // colour byte v comes out as v - 2; alpha 254 after a pass is made 255.
  const PixelBuffer pic = make_buffer(9, 7, [](int x, int y) { return Px{x + 2, 10 * y + 2, 255, 255}; });
  RecordingReporter rep;
  PixelBuffer out = *PixelBuffer::allocate(9, 7, rep);
  ASSERT_TRUE(lanczos_resize(pic, out, rep));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(px(out, x, y), (Px{x, 10 * y, 253, 255})) << x << "," << y;
}

TEST(Resize, LanczosOnOnePixelSidesAndStrongDownscalesStaysInside) {
  RecordingReporter rep;
  const PixelBuffer wide = noise(10, 10, 2);
  for (auto [tw, th] : {std::pair{1, 1}, {2, 2}, {1, 10}, {10, 1}, {3, 7}}) {
    PixelBuffer out = *PixelBuffer::allocate(tw, th, rep);
    EXPECT_TRUE(lanczos_resize(wide, out, rep));
  }
  const PixelBuffer one = make_buffer(1, 1, [](int, int) { return Px{100, 100, 100, 255}; });
  PixelBuffer up = *PixelBuffer::allocate(5, 3, rep);
  ASSERT_TRUE(lanczos_resize(one, up, rep));
  PixelBuffer same = *PixelBuffer::allocate(1, 1, rep);
  ASSERT_TRUE(lanczos_resize(one, same, rep));
  EXPECT_EQ(px(same, 0, 0).a, 255);
  EXPECT_NEAR(px(same, 0, 0).b, 98, 2);
}

TEST(Resize, FourWorkersGiveTheBytesOfOne) {
  WorkerPool pool(4);
  Scene a, b;
  a.source = record_with(noise(64, 40, 3));
  b.source = record_with(noise(64, 40, 3));
  for (int variant : {10, 21, 31, 41, 51}) {
    SCOPED_TRACE(variant);
    auto one = a.target(true);
    auto four = b.target(true, &pool);
    ASSERT_EQ(resize_effect(one, whole(64, 40, 97, 61, variant)), 0);
    ASSERT_EQ(resize_effect(four, whole(64, 40, 97, 61, variant)), 0);
    EXPECT_TRUE(same_pixels(*a.dest.owned_pixels, *b.dest.owned_pixels));
    a.dest = {}, b.dest = {};
  }
}

PixelBuffer rotated(const PixelBuffer& pic, std::int64_t angle, bool smooth = false, WorkerPool* pool = nullptr) {
  RecordingReporter rep;
  PixelBuffer out = *PixelBuffer::allocate(pic.width(), pic.height(), rep);
  rotate_pixels(pic, out, angle, smooth, 11, pool);
  return out;
}

TEST(Rotate, MultiplesOfNinetyAreExact) {
  const PixelBuffer pic = coded(6, 4);
  EXPECT_TRUE(same_pixels(rotated(pic, 0), pic));
  EXPECT_TRUE(same_pixels(rotated(pic, 360), pic));
  EXPECT_TRUE(same_pixels(rotated(pic, 0, true), pic));
  const PixelBuffer half = rotated(pic, 180);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(px(half, x, y), px(pic, 5 - x, 3 - y));
  // 90 degrees about (3, 2): target (x, y) reads column 3 - (y - 2), row 2 + (x - 3).
  const PixelBuffer quarter = rotated(pic, 90);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const int sx = 3 - (y - 2), sy = 2 + (x - 3);
      const Px expect = sx >= 0 && sx < 6 && sy >= 0 && sy < 4 ? Px{sx, sy, 7, 255} : Px{};
      ASSERT_EQ(px(quarter, x, y), expect) << x << "," << y;
    }
  EXPECT_TRUE(same_pixels(rotated(pic, -270), quarter));
  EXPECT_TRUE(same_pixels(rotated(pic, 450), quarter));
}

TEST(Rotate, TheReceiverTakesAlphaForAnglesOffTheHalfTurns) {
  for (auto [angle, alpha] : {std::pair{180, false}, {90, true}, {33, true}, {-180, false}}) {
    Scene s;
    s.source = record_with(coded(5, 3));
    auto t = s.target(true);
    ASSERT_EQ(rotate_effect(t, {angle, 11, false}), 0);
    EXPECT_EQ(s.dest.has_alpha, alpha) << angle;
    EXPECT_EQ(s.dest.width, 5);
  }
  // A destination of the transposed size gets a new buffer of the source's size.
  Scene s;
  s.source = record_with(coded(6, 3));
  s.dest = record_with(coded(3, 6));
  auto t = s.target(true);
  ASSERT_EQ(rotate_effect(t, {180, 11, false}), 0);
  EXPECT_EQ(s.dest.width, 6);
  EXPECT_EQ(px(*s.dest.owned_pixels, 0, 0), (Px{5, 2, 7, 255}));
}

TEST(Rotate, SmoothKeepsAUniformPictureAndWorkersAgree) {
  const PixelBuffer flat = make_buffer(20, 20, [](int, int) { return Px{90, 90, 90, 255}; });
  const PixelBuffer r = rotated(flat, 33, true);
  EXPECT_EQ(px(r, 10, 10), (Px{90, 90, 90, 255}));
  EXPECT_EQ(px(r, 0, 0), (Px{}));
  WorkerPool pool(4);
  const PixelBuffer pic = noise(50, 30, 4);
  for (bool smooth : {false, true})
    for (int angle : {33, 90, 271}) EXPECT_TRUE(same_pixels(rotated(pic, angle, smooth), rotated(pic, angle, smooth, &pool)));
}

}  // namespace
}  // namespace kivra::graphics
