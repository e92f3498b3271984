// Every row form of the smooth scaler gives the scalar form's bytes: whole
// pictures up and down, odd widths, one-pixel pictures and targets, and
// rectangles that start at fractions, reach past the last column and row
// (the clamped neighbour tap), lie partly outside (zero pixels) or run
// backwards, on one thread and in strips over the pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "graphics/present/smooth_rows.h"
#include "graphics/present/smooth_scaler.h"
#include "tests/present/picture.h"

namespace kivra::graphics {
namespace {

using testing::Picture;

// Random bytes with runs of 0 and 255, so the sums reach both ends.
Picture source_picture(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  return Picture(w, h, [&](int x, int y) -> std::uint32_t {
    const int run = (x / 5 + y / 3) % 4;
    return run == 0 ? 0xFFFFFFFFu : run == 1 ? 0u : static_cast<std::uint32_t>(rng());
  });
}

struct Case {
  int sw, sh;                        // source size
  std::int64_t a, b, c, d, g, h;     // rectangle and target size in 1/100 pixel; g = 0: whole
  int tw, th;                        // target size for the whole-picture cases
};

const Case cases[] = {
    {1280, 3, 0, 0, 0, 0, 0, 0, 1919, 5},   // up, odd target width
    {1279, 4, 0, 0, 0, 0, 0, 0, 640, 3},    // down from an odd width
    {37, 23, 0, 0, 0, 0, 0, 0, 61, 40},     // up in both directions
    {37, 23, 0, 0, 0, 0, 0, 0, 13, 9},      // down in both directions
    {1, 1, 0, 0, 0, 0, 0, 0, 7, 5},         // one source pixel
    {5, 7, 0, 0, 0, 0, 0, 0, 1, 1},         // one target pixel
    {3, 2, 0, 0, 0, 0, 0, 0, 1001, 3},      // a long stretch of few pixels
    {37, 23, -150, -40, 3800, 2400, 5000, 3000, 0, 0},  // partly outside
    {37, 23, 250, 170, 1975, 1033, 2345, 1777, 0, 0},   // fractional start and size
    {37, 23, 0, 0, 3700, 2300, 4100, 2700, 0, 0},       // one past the last column and row
    {17, 9, 1600, 800, 1600, 800, 900, 700, 0, 0},      // only the last pixel, stretched
    {37, 23, 3600, 2200, 0, 0, 6100, 4000, 0, 0},       // mirrored in both directions
    // Widths around the eight- and sixteen-pixel loads of the AVX2 form
    // (whose groups near the right edge start early) and its eight-column
    // groups (the rest goes column by column).
    {8, 3, 0, 0, 0, 0, 0, 0, 13, 4},
    {9, 5, 0, 0, 0, 0, 0, 0, 16, 7},
    {15, 4, 0, 0, 0, 0, 0, 0, 24, 5},
    {16, 4, 0, 0, 0, 0, 0, 0, 9, 3},
    {17, 6, 0, 0, 0, 0, 0, 0, 10, 4},
    {1280, 3, 0, 0, 0, 0, 0, 0, 640, 2},   // halved: sixteen pixels a group
    {1280, 3, 0, 0, 0, 0, 0, 0, 427, 2},   // a third: column by column
    {7, 5, 0, 0, 0, 0, 0, 0, 1, 9},        // one target column
    {5, 7, 0, 0, 0, 0, 0, 0, 9, 1},        // one target row
    // Enough rows for many strips over the pool.
    {333, 201, 0, 0, 0, 0, 0, 0, 517, 299},
    {517, 299, 0, 0, 0, 0, 0, 0, 211, 97},
};

class SmoothTiers : public ::testing::TestWithParam<RowTier> {
protected:
  void SetUp() override {
    if (!row_tier_supported(GetParam())) GTEST_SKIP() << "processor lacks this tier";
  }
};

TEST_P(SmoothTiers, GiveTheScalarBytes) {
  WorkerPool pool(3);
  unsigned seed = 1;
  for (const Case& k : cases) {
    // The source without the spare row, so that a read past the end of
    // the last row shows under the address checker.
    const Picture picture = source_picture(k.sw, k.sh, seed++);
    const std::vector<std::uint8_t> tight(picture.bytes.begin(),
                                          picture.bytes.begin() + std::size_t(k.sw) * k.sh * 4);
    const ImageView source{tight.data(), k.sw, k.sh, std::size_t(k.sw) * 4};
    const bool whole = k.g == 0;
    const int tw = whole ? k.tw : static_cast<int>(k.g / 100);
    const int th = whole ? k.th : static_cast<int>(k.h / 100);
    const std::string what = std::to_string(k.sw) + "x" + std::to_string(k.sh) + " -> " +
                             std::to_string(tw) + "x" + std::to_string(th) + " from " + std::to_string(k.a);
    auto scale = [&](RowTier tier, WorkerPool* p) {
      Picture out(tw, th, [](int, int) { return 0x5A5A5A5Au; });  // every pixel must be written
      const bool ok = whole ? smooth_scale_whole(out.out(), source, p, tier)
                            : smooth_scale(out.out(), source, k.a, k.b, k.c, k.d, k.g, k.h, p, tier);
      EXPECT_TRUE(ok) << what;
      return out;
    };
    const Picture want = scale(RowTier::scalar, nullptr);
    for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
      const Picture got = scale(GetParam(), p);
      if (got.bytes == want.bytes) continue;
      for (std::size_t i = 0; i < want.bytes.size(); ++i)
        if (got.bytes[i] != want.bytes[i]) {
          ADD_FAILURE() << what << (p ? " pool" : "") << ": byte " << i << " (pixel " << i / 4 % tw << ", "
                        << i / 4 / tw << ") scalar " << int(want.bytes[i]) << " tier " << int(got.bytes[i]);
          break;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, SmoothTiers, ::testing::Values(RowTier::sse2, RowTier::avx2),
                         [](const ::testing::TestParamInfo<RowTier>& info) {
                           return std::string(row_tier_name(info.param));
                         });

TEST(SmoothTiers, ScalarTierTakesTheScalarFormAndSimdTiersTheirs) {
  EXPECT_EQ(smooth_tier(RowTier::scalar), RowTier::scalar);
#if defined(KIVRA_X86_SIMD)
  if (row_tier_supported(RowTier::sse2)) {
    EXPECT_EQ(smooth_tier(RowTier::sse2), RowTier::sse2);
  }
  EXPECT_EQ(smooth_tier(RowTier::avx2),
            row_tier_supported(RowTier::avx2) ? RowTier::avx2 : smooth_tier(RowTier::sse2));
#endif
}

}  // namespace
}  // namespace kivra::graphics
