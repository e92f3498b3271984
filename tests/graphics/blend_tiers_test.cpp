// Every SIMD tier gives the scalar tier's bytes: all (d, s) pairs through
// every mode and family, several opacities and alphas, odd widths and
// starts that are not vector-aligned.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/compositor/mask_weights.h"
#include "graphics/compositor/row_routines.h"

namespace kivra::graphics {
namespace {

// Rows of `width` pixels. The source's blue byte of pixel x is x mod 256
// and the target's blue byte of row y is y, so one 256-row pass meets every
// (d, s) pair; green and red carry other pairs so a lane mix-up shows.
// Runs of 37 transparent, 37 opaque and 37 varying pixels, as along a
// sprite's edge: the runs start and end inside the kernels' blocks.
int run_alpha(int x) {
  const int run = (x / 37) % 3;
  return run == 0 ? 0 : run == 1 ? 255 : x * 3;
}

struct Fixture {
  int width, rows, offset;  // offset: pixels before the first drawn one
  std::vector<std::uint8_t> source, target, mask;

  Fixture(int w, int r, int off, int alpha) : width(w), rows(r), offset(off) {
    const int stride = (width + offset) * 4;
    source.resize(static_cast<size_t>(stride) * rows);
    target.resize(source.size());
    mask.resize(source.size());
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width + offset; ++x) {
        std::uint8_t* s = &source[(y * (width + offset) + x) * 4];
        std::uint8_t* t = &target[(y * (width + offset) + x) * 4];
        std::uint8_t* m = &mask[(y * (width + offset) + x) * 4];
        s[0] = static_cast<std::uint8_t>(x);
        s[1] = static_cast<std::uint8_t>(255 - x);
        s[2] = static_cast<std::uint8_t>(x * 7 + y);
        s[3] = static_cast<std::uint8_t>(alpha >= 0 ? alpha : alpha == -1 ? x * 3 : run_alpha(x));
        t[0] = static_cast<std::uint8_t>(y + x / 256);
        t[1] = static_cast<std::uint8_t>(y * 5 + 85);
        t[2] = static_cast<std::uint8_t>(255 - y);
        t[3] = static_cast<std::uint8_t>(y ^ x);
        m[0] = static_cast<std::uint8_t>(x * 13 + y);
        m[1] = m[2] = m[3] = 0xEE;
      }
  }
  std::uint8_t* row(std::vector<std::uint8_t>& v, int y) {
    return &v[(static_cast<size_t>(y) * (width + offset) + offset) * 4];
  }
};

enum class Family { opaque, alpha, masked, masked_alpha };

void run(const RowRoutines& r, Family family, int mode, int opacity, const MaskWeights& w,
         Fixture& f) {
  for (int y = 0; y < f.rows; ++y) {
    std::uint8_t* t = f.row(f.target, y);
    const std::uint8_t* s = f.row(f.source, y);
    const std::uint8_t* m = f.row(f.mask, y);
    switch (family) {
      case Family::opaque: r.opaque[routine_index(mode, opacity)](t, s, opacity, f.width); break;
      case Family::alpha: r.alpha[routine_index(mode, opacity)](t, s, opacity, f.width); break;
      case Family::masked: r.masked[routine_index(mode, opacity)](t, s, m, w.weight, f.width); break;
      case Family::masked_alpha: r.masked_alpha[mode](t, s, m, w.weight, f.width); break;
    }
  }
}

class TierTest : public testing::TestWithParam<RowTier> {
protected:
  void SetUp() override {
    if (!row_tier_supported(GetParam())) GTEST_SKIP() << "processor lacks this tier";
  }
  void compare(Family family, int mode, int opacity, int alpha, const MaskWeights& w, int width,
               int rows, int offset) {
    Fixture want(width, rows, offset, alpha);
    Fixture got(width, rows, offset, alpha);
    run(scalar_row_routines(), family, mode, opacity, w, want);
    run(row_routines(GetParam()), family, mode, opacity, w, got);
    if (want.target != got.target) {
      for (size_t i = 0; i < want.target.size(); ++i)
        if (want.target[i] != got.target[i]) {
          ADD_FAILURE() << "family " << static_cast<int>(family) << " mode " << mode
                        << " opacity " << opacity << " alpha " << alpha << " width " << width
                        << " offset " << offset << ": byte " << i << " scalar "
                        << int(want.target[i]) << " tier " << int(got.target[i]);
          return;
        }
    }
  }
  // The whole pair square, then short and long rows at odd starts.
  void sweep(Family family, int mode, int opacity, int alpha, const MaskWeights& w) {
    compare(family, mode, opacity, alpha, w, 256, 256, 1);
    for (int width : {1, 3, 1279})
      for (int offset : {0, 3}) compare(family, mode, opacity, alpha, w, width, 8, offset);
  }
};

const int opacities[] = {256, 128, 1};
// -1: alpha varies along the row; -2: runs of 0, 255 and varying alpha.
const int alphas[] = {0, 1, 128, 255, -1, -2};

MaskWeights test_weights() {
  // 0, 1 and 2, a ramp, and 256: the skip rule and both ends.
  MaskWeights w{};
  for (int v = 0; v < 256; ++v) w.weight[v] = v < 3 ? v : (v > 250 ? 256 : v);
  return w;
}

TEST_P(TierTest, OpaqueFamily) {
  for (int mode = 0; mode < blend_mode_count; ++mode)
    for (int o : opacities) sweep(Family::opaque, mode, o, -1, {});
}

TEST_P(TierTest, AlphaFamily) {
  for (int mode = 0; mode < blend_mode_count; ++mode)
    for (int o : opacities)
      for (int a : alphas) sweep(Family::alpha, mode, o, a, {});
}

TEST_P(TierTest, MaskedFamilies) {
  const MaskWeights weights[] = {test_weights(), build_mask_weights(128, 100, 40),
                                 build_mask_weights(1, 200, 256)};
  for (int mode = 0; mode < blend_mode_count; ++mode)
    for (const MaskWeights& w : weights) {
      sweep(Family::masked, mode, 256, -1, w);
      sweep(Family::masked, mode, 128, -1, w);
      for (int a : alphas) sweep(Family::masked_alpha, mode, 256, a, w);
    }
}

INSTANTIATE_TEST_SUITE_P(Tiers, TierTest, testing::Values(RowTier::sse2, RowTier::avx2),
                         [](const testing::TestParamInfo<RowTier>& info) {
                           return std::string(row_tier_name(info.param));
                         });

TEST(RowTiers, SelectionFollowsSwitches) {
  EXPECT_EQ(best_row_tier(false, false), RowTier::scalar);
  const RowTier chosen = best_row_tier(true, true);
  EXPECT_TRUE(row_tier_supported(chosen));
  EXPECT_EQ(best_row_tier(true, false), chosen);  // both switches install the same routines
  if (row_tier_supported(RowTier::avx2)) {
    EXPECT_EQ(chosen, RowTier::avx2);
  }
}

}  // namespace
}  // namespace kivra::graphics
