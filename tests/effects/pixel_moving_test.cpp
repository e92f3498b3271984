// Mirror, flip, waves, twirl, mosaic and scatter read the source pixel their
// rule names: the coded picture (blue = x, green = y) shows which.
#include <gtest/gtest.h>

#include <vector>

#include "tests/effects/effect_fixture.h"

namespace kivra::graphics {
namespace {

PixelBuffer run(FilterEffect e, PixelBuffer picture, EffectRect r, FilterArgs a = {}) {
  Scene s;
  s.source = record_with(std::move(picture));
  auto t = s.target(true);
  EXPECT_EQ(run_filter_effect(e, t, r, a), 0);
  return std::move(*s.dest.owned_pixels);
}

TEST(PixelMoves, MirrorAndFlipReadTheColumnsAndRowsTheirRuleNames) {
  const PixelBuffer m = run(FilterEffect::mirror, coded(6, 3), {1, 0, 3, 2});
  ASSERT_EQ(m.width(), 3);
  EXPECT_EQ(px(m, 0, 1).b, 4);
  EXPECT_EQ(px(m, 1, 1).b, 3);
  EXPECT_EQ(px(m, 2, 1).b, 2);
  const PixelBuffer f = run(FilterEffect::flip_vertical, coded(3, 6), {0, 1, 2, 3});
  ASSERT_EQ(f.height(), 3);
  EXPECT_EQ(px(f, 1, 0).g, 2);
  EXPECT_EQ(px(f, 1, 1).g, 1);
  EXPECT_EQ(px(f, 1, 2).g, 0);
}

TEST(PixelMoves, ZeroAmplitudeWavesAndZeroTwirlCopyTheRectangle) {
  const EffectRect r{1, 1, 5, 4};
  const PixelBuffer expect = run(FilterEffect::copy_image, coded(8, 6), r);
  for (FilterEffect e : {FilterEffect::wave_horizontal, FilterEffect::wave_vertical, FilterEffect::wave, FilterEffect::twirl})
    EXPECT_TRUE(same_pixels(run(e, coded(8, 6), r, testing::args(0, 30)), expect));
}

TEST(PixelMoves, WavesShiftWithinTheRectangleOnly) {
  // Amplitude 3, phase 90: row shift trunc(3 sin(y + 90 deg)) = 2 on rows 1..4.
  const PixelBuffer w = run(FilterEffect::wave_horizontal, coded(8, 6), {1, 1, 5, 4}, testing::args(3, 90));
  EXPECT_EQ(px(w, 0, 0).b, 3);
  EXPECT_EQ(px(w, 3, 0).b, 5);  // 4 + 2 = 6 is clamped to x1 = 5
  EXPECT_EQ(px(w, 4, 0).b, 5);
  EXPECT_EQ(px(w, 4, 0).g, 1);
}

TEST(PixelMoves, TwirlReadsOnlyInsideTheRectangleAndKeepsItsCentre) {
  // A bright frame around the rectangle: no result pixel may come from it.
  PixelBuffer pic = make_buffer(12, 10, [](int x, int y) {
    const bool inside = x >= 2 && x <= 9 && y >= 2 && y <= 7;
    return inside ? Px{x, y, 0, 255} : Px{255, 255, 255, 255};
  });
  TwirlCache cache;
  FilterArgs a = testing::args(900);
  a.twirl = &cache;
  const PixelBuffer t = run(FilterEffect::twirl, pic.clone(), {2, 2, 9, 7}, a);
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) EXPECT_NE(px(t, x, y).r, 255);
  EXPECT_EQ(px(t, 4, 3), (Px{6, 5, 0, 255}));  // the centre maps to itself
  EXPECT_EQ(cache.width, 8);
  EXPECT_EQ(cache.height, 6);
  // Cached distances give the same picture.
  EXPECT_TRUE(same_pixels(run(FilterEffect::twirl, std::move(pic), {2, 2, 9, 7}, a), t));
}

TEST(PixelMoves, MosaicBlocksAreCutThroughTheCentre) {
  EXPECT_TRUE(same_pixels(run(FilterEffect::mosaic, coded(7, 5), {0, 0, 6, 4}, testing::args(1)), coded(7, 5)));
  const PixelBuffer m = run(FilterEffect::mosaic, coded(10, 10), {0, 0, 9, 9}, testing::args(4));
  // Column blocks 0 | 1-4 | 5-8 | 9: the blue byte is each block's mean x.
  const int expect[10] = {0, 2, 2, 2, 2, 6, 6, 6, 6, 9};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(px(m, x, 0).b, expect[x]) << x;
  for (int y = 0; y < 10; ++y) EXPECT_EQ(px(m, 0, y).g, expect[y]) << y;
  EXPECT_EQ(px(m, 3, 3).a, 255);
}

TEST(PixelMoves, ScatterPermutesTheColoursOfTwoByTwoBlocks) {
  auto with = [](std::vector<std::uint32_t> seq) {
    auto i = std::make_shared<std::size_t>(0);
    return [seq, i]() { return seq[(*i)++ % seq.size()]; };
  };
  const PixelBuffer pic = coded(8, 6, 100);
  for (const std::uint32_t v : {0u, 1u})
    EXPECT_TRUE(same_pixels(run(FilterEffect::scatter, pic.clone(), {0, 0, 7, 5}, testing::random_args(v, with({0}))), pic));
  EXPECT_TRUE(same_pixels(run(FilterEffect::scatter, pic.clone(), {0, 0, 7, 5}, testing::random_args(2, with({23}))), pic));
  EXPECT_TRUE(same_pixels(run(FilterEffect::scatter, pic.clone(), {0, 0, 7, 5}, testing::random_args(2, with({24}))), pic));
  EXPECT_TRUE(same_pixels(run(FilterEffect::scatter, pic.clone(), {0, 0, 7, 5}, testing::random_args(2, with({0}))), pic));
  // One reversal forward, identity backward: every block is reversed once.
  std::vector<std::uint32_t> seq(12, 0);
  seq.resize(24, 23);
  const PixelBuffer s = run(FilterEffect::scatter, pic.clone(), {0, 0, 7, 5}, testing::random_args(2, with(seq)));
  EXPECT_EQ(px(s, 0, 0), (Px{1, 1, 7, 100}));
  EXPECT_EQ(px(s, 1, 1), (Px{0, 0, 7, 100}));
  EXPECT_EQ(px(s, 7, 5), (Px{6, 4, 7, 100}));
  // Large value on a narrow picture stays inside it (checked by the sanitizers).
  run(FilterEffect::scatter, coded(3, 9), {0, 0, 2, 8}, testing::random_args(256, with({5, 11, 17})));
}

}  // namespace
}  // namespace kivra::graphics
