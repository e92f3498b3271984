#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/present/nearest_scaler.h"
#include "graphics/present/smooth_scaler.h"
#include "picture.h"

namespace kivra::graphics::testing {
namespace {

// Repeats v in all four channels, alpha included, so one check can serve every channel; v must fit
// in a byte.
std::uint32_t grey(std::uint32_t v) { return v | v << 8 | v << 16 | v << 24; }

TEST(SmoothScaler, TwoPixelsToFourAreSharperThanLinear) {
  // Four target pixels make three steps over one source pixel, in 1/256 units: 256 * 1 / 3 = 85,
  // 256 * 2 / 3 = 170, then 256, which is the second pixel exactly.
  EXPECT_EQ(smooth_entries(0, 100, 400), (std::vector<std::int64_t>{0, 85, 170, 256}));
  EXPECT_EQ(sharpen_fraction(0), 0);
  EXPECT_EQ(sharpen_fraction(85), 74);
  EXPECT_EQ(sharpen_fraction(170), 180);
  EXPECT_EQ(sharpen_fraction(255), 255);
  Picture in(2, 1, [](int x, int) { return grey(x ? 255 : 0); });
  Picture out(4, 1);
  ASSERT_TRUE(smooth_scale_whole(out.out(), in.view()));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(out.channel(0, 0, c), 0);
    // The fraction 85 is sharpened to a weight of 74, and 255 * 74 / 256 is floored to 73. The
    // next pixel has weight 180 and gives 179.
    EXPECT_EQ(out.channel(1, 0, c), 73);
    EXPECT_EQ(out.channel(2, 0, c), 179);
    EXPECT_EQ(out.channel(3, 0, c), 255);
  }
}

// Each entry as the one division it stands for, in 128 bits.
std::vector<std::int64_t> reference_entries(std::int64_t first, std::int64_t last, std::int64_t size) {
  std::vector<std::int64_t> out;
  const std::int64_t floor_first = first >= 0 ? first / 100 : -((-first + 99) / 100);
  const __int128 f = 256 * (first - floor_first * 100) / 100;
  const __int128 span = static_cast<__int128>(last) - first, div = size == 100 ? 100 : size - 100;
  for (std::int64_t i = 0; i < size / 100; ++i) {
    const __int128 e = size < span ? span * (256 * i + f) / div : span * 256 * i / div + f;
    out.push_back(e > INT64_MAX ? INT64_MAX : e < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(e));
  }
  return out;
}

TEST(SmoothScaler, EntriesAreTheFlooredDivisionsUpDownBackwardsAndAtTheLimits) {
  const struct {
    std::int64_t first, last, size;
  } cases[] = {
      {0, 127900, 192000},      // 1280 to 1920 pixels
      {0, 127900, 64000},       // 1280 to 640
      {250, 1975, 2345},        // fractional start, steps that carry
      {-150, 3800, 5000},       // negative start
      {3600, 0, 6100},          // backwards
      {0, 0, 700},              // one source column
      {0, 100, 100},            // one target column
      {0, 3, 9900},             // a span below the target size
      {0, std::int64_t{1} << 52, 100000},  // beyond 64 bits on the way
      {INT64_MIN / 2, INT64_MAX / 2, 300},  // clamped
  };
  for (const auto& k : cases)
    EXPECT_EQ(smooth_entries(k.first, k.last, k.size), reference_entries(k.first, k.last, k.size))
        << k.first << " " << k.last << " " << k.size;
}

// The formula written out per channel, with the neighbours clamped.
Picture reference_smooth(const Picture& in, std::int64_t a, std::int64_t b, std::int64_t c,
                         std::int64_t d, std::int64_t g, std::int64_t h) {
  Picture out(static_cast<int>(g / 100), static_cast<int>(h / 100));
  // Rounds down for negative values too, where plain division would round towards zero: -150 gives
  // -2, not -1, which leaves a positive remainder of 50.
  auto floor_div = [](std::int64_t v) { return v >= 0 ? v / 100 : -((-v + 99) / 100); };
  auto axis = [&](std::int64_t first, std::int64_t last, std::int64_t size, int i,
                  std::int64_t& pos, int& w) {
    // The part of the start below a whole pixel, in 1/256 units: a start of -150 has remainder 50,
    // so 128.
    const std::int64_t f = 256 * (first - floor_div(first) * 100) / 100;
    // One pixel less than the size makes the last target pixel land on the end of the span. A
    // target of a single pixel would then divide by zero, so it keeps 100.
    const std::int64_t span = last - first, div = size == 100 ? 100 : size - 100;
    // When reducing, the fraction is scaled along with the index; when enlarging, it is added
    // after the division. The two round differently, and the bytes are compared exactly, so the
    // forms can't be merged.
    const std::int64_t e = size < span ? span * (256 * i + f) / div : span * 256 * i / div + f;
    pos = floor_div(first) + (e >> 8);
    w = sharpen_fraction(static_cast<int>(e & 255));
  };
  for (int ty = 0; ty < out.height; ++ty)
    for (int tx = 0; tx < out.width; ++tx) {
      std::int64_t x, y;
      int wx, wy;
      axis(a, c, g, tx, x, wx);
      axis(b, d, h, ty, y, wy);
      if (x < 0 || x >= in.width || y < 0 || y >= in.height) continue;  // stays zero
      // On the last column and row the right and lower neighbours are the pixel itself, so no read
      // goes past the picture.
      const int x1 = static_cast<int>(std::min<std::int64_t>(x + 1, in.width - 1));
      const int y1 = static_cast<int>(std::min<std::int64_t>(y + 1, in.height - 1));
      std::uint32_t v = 0;
      for (int ch = 0; ch < 4; ++ch) {
        auto p = [&](int px, int py) -> std::uint32_t { return in.channel(px, py, ch); };
        const std::uint32_t top = p(int(x), int(y)) * (256 - wx) + p(x1, int(y)) * wx;
        const std::uint32_t bottom = p(int(x), y1) * (256 - wx) + p(x1, y1) * wx;
        // Each half is shifted down before the sum, so two fractions can be lost instead of one.
        v |= std::min<std::uint32_t>(255, (top * (256 - wy) >> 16) + (bottom * wy >> 16)) << (8 * ch);
      }
      out.set(tx, ty, v);
    }
  return out;
}

TEST(SmoothScaler, MatchesTheFormulaForAnyRectangleWorkerCountAndRowForm) {
  std::mt19937 rng(7);
  Picture in(37, 23, [&](int, int) { return static_cast<std::uint32_t>(rng()); });
  struct Case {
    std::int64_t a, b, c, d, g, h;
  } cases[] = {
      {0, 0, 3600, 2200, 6100, 4000},   // enlarge, corner-aligned
      {0, 0, 3600, 2200, 1300, 900},    // reduce
      {-150, -40, 3800, 2400, 5000, 3000},  // partly outside: negative offsets, zero borders
      {250, 170, 1975, 1033, 2345, 1777},   // fractional start and size
      {0, 0, 3700, 2300, 4100, 2700},   // reaching one past the last column and row
  };
  WorkerPool pool(4);
  for (const Case& k : cases) {
    const Picture expected = reference_smooth(in, k.a, k.b, k.c, k.d, k.g, k.h);
    for (RowTier tier : {RowTier::scalar, RowTier::sse2, RowTier::avx2})
      for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
        Picture out(expected.width, expected.height);
        ASSERT_TRUE(smooth_scale(out.out(), in.view(), k.a, k.b, k.c, k.d, k.g, k.h, p, tier));
        EXPECT_EQ(out.bytes, expected.bytes)
            << k.a << " " << k.g << (p ? " pool " : " ") << row_tier_name(tier);
      }
  }
}

// The middle target row lies halfway between two white rows. Its weights share out 255 in two
// parts with fractions, and flooring both loses one: 254. The first row has weight 0 for its lower
// neighbour and stays 255.
TEST(SmoothScaler, UniformWhiteMayLoseOneInTheVerticalHalves) {
  // The two vertical halves are floored separately: kept on purpose.
  Picture in(2, 2, [](int, int) { return grey(255); });
  Picture out(2, 3);
  ASSERT_TRUE(smooth_scale_whole(out.out(), in.view()));
  EXPECT_EQ(out.at(0, 0), grey(255));
  EXPECT_EQ(out.at(0, 1), grey(254));
}

TEST(SmoothScaler, RefusesEmptyTargetsAndSources) {
  Picture in(4, 4, coordinates), out(4, 4);
  // 99 hundredths is less than one target pixel. The next call asks for 5 columns of a view that
  // has 4.
  EXPECT_FALSE(smooth_scale(out.out(), in.view(), 0, 0, 300, 300, 99, 400));
  EXPECT_FALSE(smooth_scale(out.out(), in.view(), 0, 0, 300, 300, 500, 400));  // view too small
  EXPECT_FALSE(smooth_scale(out.out(), ImageView{}, 0, 0, 300, 300, 400, 400));
}

TEST(NearestScaler, DoublingRepeatsEveryPixelTwice) {
  Picture in(3, 2, coordinates), out(6, 4);
  ASSERT_TRUE(nearest_scale(out.out(), in.view(), 0, 0, 2, 1));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out.at(x, y), coordinates(x / 2, y / 2)) << x << "," << y;
}

// Columns -1 to 5 are seven source columns for seven targets, so they map 1:1 and just the two
// ends fall outside the 5 wide picture. Rows -2 to 5 are eight for nine targets, so one repeats.
TEST(NearestScaler, OutsideRowsAndColumnsAreZeroAndWorkersAgree) {
  Picture in(5, 4, coordinates);
  WorkerPool pool(3);
  Picture one(7, 9), many(7, 9);
  ASSERT_TRUE(nearest_scale(one.out(), in.view(), -1, -2, 5, 5, nullptr));
  ASSERT_TRUE(nearest_scale(many.out(), in.view(), -1, -2, 5, 5, &pool));
  EXPECT_EQ(one.bytes, many.bytes);
  // The arguments are first, last, target count and source size; a position outside the source
  // comes back as -1.
  const auto cols = nearest_positions(-1, 5, 7, 5);
  const auto rows = nearest_positions(-2, 5, 9, 4);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool inside = cols[x] >= 0 && rows[y] >= 0;
      EXPECT_EQ(one.at(x, y), inside ? coordinates(cols[x], rows[y]) : 0u) << x << "," << y;
    }
  EXPECT_EQ(cols.front(), -1);  // column -1 is outside
  EXPECT_EQ(cols.back(), -1);   // column 5 is past the last
}

TEST(NearestScaler, TallSpansDoNotOverflowAndEmptyTargetsAreRefused) {
  // 70000 rows << 16 does not fit 32 bits: the second target row must land
  // at source row 35000 (outside this one-row picture), not wrap to row 0.
  Picture in(1, 1, [](int, int) { return 0xFF112233u; }), out(1, 2);
  // A marker that is neither zero nor the source colour: reading 0 afterwards proves that the row
  // was cleared and not skipped.
  out.set(0, 1, 0xDEADBEEF);
  ASSERT_TRUE(nearest_scale(out.out(), in.view(), 0, 0, 0, 69999));
  EXPECT_EQ(nearest_positions(0, 69999, 2, 70000), (std::vector<std::int32_t>{0, 35000}));
  EXPECT_EQ(out.at(0, 0), 0xFF112233u);
  EXPECT_EQ(out.at(0, 1), 0u);
  Picture empty(0, 0);
  EXPECT_FALSE(nearest_scale(empty.out(), in.view(), 0, 0, 0, 0));
  EXPECT_FALSE(nearest_scale(out.out(), in.view(), 3, 0, 2, 0));  // last before first
}

}  // namespace
}  // namespace kivra::graphics::testing
