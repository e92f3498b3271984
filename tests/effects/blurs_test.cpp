// Box and weighted blurs and shadows: exact window sums inside the
// rectangle, the fast weighted form against the plain weighted sum, and
// the same bytes with one or four workers.
#include <gtest/gtest.h>

#include <vector>

#include "tests/effects/effect_fixture.h"

namespace kivra::graphics {
namespace {

PixelBuffer blur(FilterEffect e, const PixelBuffer& src, bool alpha, EffectRect r, std::uint32_t radius,
                 WorkerPool* pool = nullptr) {
  RecordingReporter rep;
  PixelBuffer out = *PixelBuffer::allocate(r.width(), r.height(), rep);
  blur_pixels(e, src, alpha, r, radius, out, pool);
  return out;
}

// The plain weighted sum along one line of bytes.
std::vector<int> plain_weighted(const std::vector<int>& v, int r) {
  const int q = 2 * r / 8, n = int(v.size());
  std::vector<std::int64_t> w(2 * r + 1);
  for (int m = 0; m <= 2 * r; ++m) {
    const int off = m < r - q ? (r - q) - m : m > r + q ? m - (r + q) : 0;
    w[m] = off >= 31 ? 0 : 512 >> off;
  }
  std::vector<int> out(n);
  for (int p = 0; p < n; ++p) {
    const int a = std::max(0, p - r), b = std::min(n - 1, p + r);
    std::int64_t sum = 0, ws = 0;
    for (int i = a; i <= b; ++i) sum += w[i - a] * v[i], ws += w[i - a];
    out[p] = ws ? int(sum / ws) : v[p];
  }
  return out;
}

TEST(Blurs, BoxBlurAveragesTheWindowInsideTheRectangle) {
  // Bright pixels frame the rectangle 1..6 x 1..2; none may leak in.
  const PixelBuffer pic = make_buffer(8, 4, [](int x, int y) {
    const bool inside = x >= 1 && x <= 6 && y >= 1 && y <= 2;
    return inside ? Px{3 * (x - 1), 10 * y, 0, 9} : Px{255, 255, 255, 255};
  });
  const PixelBuffer h = blur(FilterEffect::box_blur_horizontal, pic, false, {1, 1, 6, 2}, 1);
  const int expect[6] = {1, 3, 6, 9, 12, 13};  // (0+3)/2, (0+3+6)/3, ..., (12+15)/2
  for (int i = 0; i < 6; ++i) EXPECT_EQ(px(h, i, 0).b, expect[i]) << i;
  EXPECT_EQ(px(h, 0, 0).a, 9);  // alpha kept without has_alpha
  const PixelBuffer v = blur(FilterEffect::box_blur_vertical, pic, true, {1, 1, 6, 2}, 5);
  EXPECT_EQ(px(v, 0, 0).g, 15);
  EXPECT_EQ(px(v, 0, 1).g, 15);
  EXPECT_EQ(px(v, 0, 0).b, 0);
  EXPECT_EQ(px(v, 0, 0).a, 9);
}

TEST(Blurs, RadiusZeroIsRadiusOne) {
  const PixelBuffer pic = noise(13, 9, 1);
  for (FilterEffect e : {FilterEffect::blur, FilterEffect::box_blur, FilterEffect::shadow, FilterEffect::box_shadow})
    for (bool alpha : {false, true})
      EXPECT_TRUE(same_pixels(blur(e, pic, alpha, {1, 2, 11, 8}, 0), blur(e, pic, alpha, {1, 2, 11, 8}, 1)));
}

TEST(Blurs, WeightedBlurEqualsThePlainWeightedSum) {
  for (const int radius : {1, 2, 5, 8, 13, 40, 100}) {
    SCOPED_TRACE(radius);
    const PixelBuffer pic = noise(97, 3, radius);
    // One row through the two passes: a 1-row rectangle leaves the columns alone.
    const PixelBuffer w = blur(FilterEffect::blur, pic, true, {0, 1, 96, 1}, radius);
    for (int c = 0; c < 4; ++c) {
      std::vector<int> line;
      for (int x = 0; x < 97; ++x) line.push_back(pic.pixel(x, 1)[c]);
      const std::vector<int> expect = plain_weighted(line, radius);
      for (int x = 0; x < 97; ++x) ASSERT_EQ(w.pixel(x, 0)[c], expect[x]) << "channel " << c << " x " << x;
    }
  }
}

TEST(Blurs, AWindowTooShortForAnyWeightKeepsTheSourceValue) {
  const PixelBuffer pic = noise(20, 20, 3);
  EXPECT_TRUE(same_pixels(blur(FilterEffect::blur, pic, true, {0, 0, 19, 19}, 40), pic));
  const PixelBuffer s = blur(FilterEffect::shadow, pic, true, {0, 0, 19, 19}, 40);
  EXPECT_EQ(px(s, 3, 4), (Px{0, 0, 0, px(pic, 3, 4).a}));
}

TEST(Blurs, ShadowsKeepOnlyTheBlurredAlpha) {
  const PixelBuffer pic = noise(16, 12, 4);
  const PixelBuffer s = blur(FilterEffect::box_shadow, pic, true, {0, 0, 15, 11}, 2);
  const PixelBuffer b = blur(FilterEffect::box_blur, pic, true, {0, 0, 15, 11}, 2);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(px(s, x, y), (Px{0, 0, 0, px(b, x, y).a}));
  // Without alpha the box shadow is the box blur.
  EXPECT_TRUE(same_pixels(blur(FilterEffect::box_shadow, pic, false, {0, 0, 15, 11}, 2),
                          blur(FilterEffect::box_blur, pic, false, {0, 0, 15, 11}, 2)));
}

TEST(Blurs, FourWorkersGiveTheBytesOfOne) {
  WorkerPool pool(4);
  const PixelBuffer pic = noise(300, 120, 5);
  for (FilterEffect e : {FilterEffect::blur, FilterEffect::box_blur, FilterEffect::shadow, FilterEffect::box_blur_vertical})
    for (std::uint32_t r : {1u, 8u, 40u})
      EXPECT_TRUE(same_pixels(blur(e, pic, true, {3, 5, 290, 110}, r, &pool), blur(e, pic, true, {3, 5, 290, 110}, r)));
}

}  // namespace
}  // namespace kivra::graphics
