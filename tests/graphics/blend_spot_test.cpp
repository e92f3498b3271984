// Known values of the blend modes and families, computed by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "graphics/compositor/blend_modes.h"
#include "graphics/compositor/blend_tables.h"
#include "graphics/compositor/mask_weights.h"
#include "graphics/compositor/row_routines.h"

namespace kivra::graphics {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// One colour byte of the target, d, and of the source, s, with the byte the mode must give.
struct Spot {
  int mode, d, s, expected;
};

TEST(BlendModes, SpotValuesThroughTablesAndFullOpacityRoutine) {
  // Operand order matters in several rows. Subtract takes the target from the source: 100 - 200
  // stops at 0, while 200 - 100 gives 100. Divide is source over target: 100 * 255 / 200 = 127.
  // Multiply of 255 by 255 must stay 255, which a bare shift by 8 would turn into 254. Linear
  // light gives 10 + 2 * 200 - 256 = 154.
  const Spot spots[] = {
      {blend_add, 200, 100, 255},        {blend_subtract, 200, 100, 0},
      {blend_subtract, 100, 200, 100},   {blend_multiply, 255, 255, 255},
      {blend_multiply, 128, 128, 64},    {blend_divide, 0, 1, 255},
      {blend_divide, 0, 0, 0},           {blend_divide, 200, 100, 127},
      {blend_overlay, 200, 0, 143},      {blend_overlay, 128, 77, 77},
      {blend_colour_dodge, 1, 255, 255}, {blend_colour_dodge, 0, 255, 0},
      {blend_soft_light, 0, 255, 15},    {blend_soft_light, 0, 0, 0},
      {blend_soft_light, 255, 0, 191},   {blend_hard_light, 77, 128, 77},
      {blend_colour_burn, 255, 0, 255},  {blend_colour_burn, 0, 255, 0},
      {blend_vivid_light, 10, 255, 255}, {blend_vivid_light, 10, 0, 0},
      {blend_linear_light, 10, 200, 154}, {blend_pin_light, 10, 200, 145},
      {blend_exclusion, 255, 255, 0},    {blend_difference, 10, 200, 190},
  };
  const RowRoutines& scalar = scalar_row_routines();
  for (const Spot& c : spots) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " d " << c.d << " s " << c.s);
    // Each value is checked twice, in the lookup table and through the row routine at opacity 256,
    // so the two cannot drift apart at these points.
    EXPECT_EQ(blend_tables().f(c.mode, c.d, c.s), c.expected);
    Pixel target{static_cast<std::uint8_t>(c.d), 0, 0, 0};
    const Pixel source{static_cast<std::uint8_t>(c.s), 0, 0, 0};
    scalar.opaque[routine_index(c.mode, 256)](target.data(), source.data(), 256, 1);
    EXPECT_EQ(target[0], c.expected);
  }
}

TEST(BlendModes, SoftLightAtMidSourceKeepsEveryTarget) {
  // A source of 128 is the neutral point of this mode, checked for each possible target byte.
  for (int d = 0; d < 256; ++d) EXPECT_EQ(blend_tables().f(blend_soft_light, d, 128), d);
}

TEST(BlendModes, EveryModeStaysInByteRange) {
  for (int mode = 0; mode < blend_mode_count; ++mode)
    for (int d = 0; d < 256; ++d)
      for (int s = 0; s < 256; ++s) {
        // Checked as an int, before any narrowing: a result of 256 stored in a byte would wrap to
        // 0 and go unnoticed. The assertion stops at the first bad value instead of reporting
        // thousands.
        const int v = blend_function(mode, d, s);
        ASSERT_TRUE(v >= 0 && v <= 255) << mode << " " << d << " " << s << " -> " << v;
      }
}

TEST(BlendFamilies, OpaqueSourceRules) {
  const RowRoutines& r = scalar_row_routines();
  // In the add row the fourth byte is blended like the colours: 250 + (100 * 128 >> 8) = 300,
  // which saturates at 255. In the last row the difference is 50, so the target moves by (50 -
  // 200) * 128 / 256 = -75, from 200 to 125.
  struct Case {
    int mode, opacity;
    Pixel d, s, expected;
  } cases[] = {
      // Normal at full opacity copies all four bytes, alpha included.
      {blend_normal, 256, {1, 2, 3, 4}, {9, 8, 7, 6}, {9, 8, 7, 6}},
      // Add with opacity adds the weighted source: 200 + 50.
      {blend_add, 128, {200, 200, 0, 250}, {100, 100, 255, 100}, {250, 250, 127, 255}},
      // The weighted difference floors: 255 + (-255 >> 8) = 254.
      {blend_normal, 1, {255, 0, 255, 255}, {0, 255, 0, 0}, {254, 0, 254, 254}},
      // Difference rounds toward zero: 200 + trunc(-150 / 256) stays 200.
      {blend_difference, 1, {200, 200, 0, 0}, {250, 250, 0, 0}, {200, 200, 0, 0}},
      {blend_difference, 128, {200, 0, 0, 0}, {250, 0, 0, 0}, {125, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The routine writes its result into the target row, so it works on a copy and the table stays
    // as written.
    Pixel t = c.d;
    r.opaque[routine_index(c.mode, c.opacity)](t.data(), c.s.data(), c.opacity, 1);
    EXPECT_EQ(t, c.expected) << "mode " << c.mode << " opacity " << c.opacity;
  }
}

TEST(BlendFamilies, AlphaSourceWeighsColourAndKeepsTargetAlpha) {
  const RowRoutines& r = scalar_row_routines();
  // Alpha counts as alpha + 1, so 255 gives full weight and 127 gives 255 * 128 >> 8 = 127. With
  // alpha 0 at opacity 256 that rule would still leave a weight of 1, and (128 - 200) * 1 >> 8 =
  // -1 would turn 200 into 199. The expected rows therefore require such pixels to be passed over.
  struct Case {
    int opacity;
    Pixel d, s, expected;
  } cases[] = {
      {256, {0, 100, 255, 33}, {255, 100, 0, 255}, {255, 100, 0, 33}},
      {256, {0, 0, 0, 33}, {255, 255, 255, 127}, {127, 127, 127, 33}},
      // w = (128 * 255 + 128) >> 8 = 128.
      {128, {0, 0, 0, 9}, {255, 255, 255, 255}, {127, 127, 127, 9}},
      // Alpha 0 leaves the target, also above the source's value.
      {256, {200, 255, 1, 7}, {0x80, 0x80, 0x80, 0}, {200, 255, 1, 7}},
      {128, {200, 255, 1, 7}, {0x80, 0x80, 0x80, 0}, {200, 255, 1, 7}},
  };
  for (const Case& c : cases) {
    Pixel t = c.d;
    r.alpha[routine_index(blend_normal, c.opacity)](t.data(), c.s.data(), c.opacity, 1);
    EXPECT_EQ(t, c.expected) << "opacity " << c.opacity;
  }
}

TEST(BlendFamilies, MaskedFamiliesSkipSmallWeights) {
  const RowRoutines& r = scalar_row_routines();
  // Starts with all weights zero and sets only the four entries that the cases look up.
  MaskWeights w{};
  w.weight[0] = 0;
  w.weight[1] = 1;
  w.weight[2] = 2;
  w.weight[3] = 256;
  const Pixel source{255, 255, 255, 127};
  struct Case {
    int mask;
    Pixel masked, masked_alpha;
  } cases[] = {
      {0, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {1, {10, 20, 30, 40}, {10, 20, 30, 40}},
      // 10 + ((245 * 2) >> 8) = 11; with alpha: (245 * 256) >> 16 = 0.
      {2, {11, 21, 31, 40}, {10, 20, 30, 40}},
      // Full weight: the source; with alpha 127: 10 + (245 * 32768 >> 16) = 132.
      {3, {255, 255, 255, 40}, {132, 137, 142, 40}},
  };
  for (const Case& c : cases) {
    // Only the first mask byte may select the weight. The others point at weight[99], which is
    // zero, so a routine reading one of them would leave the target unchanged and fail the cases
    // for masks 2 and 3.
    const Pixel mask{static_cast<std::uint8_t>(c.mask), 99, 99, 99};
    Pixel t{10, 20, 30, 40};
    // The weights take the place of an opacity argument here. The target's fourth byte stays 40 in
    // both families, even where full weight replaces the colours.
    r.masked[routine_index(blend_normal, 256)](t.data(), source.data(), mask.data(), w.weight, 1);
    EXPECT_EQ(t, c.masked) << "mask " << c.mask;
    t = {10, 20, 30, 40};
    r.masked_alpha[blend_normal](t.data(), source.data(), mask.data(), w.weight, 1);
    EXPECT_EQ(t, c.masked_alpha) << "mask " << c.mask;
  }
  // A transparent source pixel leaves the target under any mask weight.
  Pixel t{200, 200, 200, 1};
  // The colour lies below the target on purpose: a negative difference rounds down to -1 even at a
  // tiny weight, so blending this pixel instead of skipping it would show as 199.
  const Pixel clear{0x80, 0x80, 0x80, 0};
  const Pixel mask{3, 0, 0, 0};
  r.masked_alpha[blend_normal](t.data(), clear.data(), mask.data(), w.weight, 1);
  EXPECT_EQ(t, (Pixel{200, 200, 200, 1}));
}

TEST(MaskWeights, StepRampAndOpacity) {
  // A hard edge: values from 256 - t up are fully weighted.
  MaskWeights hard = build_mask_weights(256, 100, 256);
  // With a threshold of 100 the edge lies at 256 - 100 = 156, so neighbouring mask values go
  // straight from no weight to full weight.
  EXPECT_EQ(hard.weight[155], 0);
  EXPECT_EQ(hard.weight[156], 256);
  // Softness 0: base = t, every weight min(t, 255) + 1.
  MaskWeights flat = build_mask_weights(256, 100, 0);
  EXPECT_EQ(flat.weight[0], 101);
  EXPECT_EQ(flat.weight[255], 101);
  // A ramp: base = 32 * 128 - 128 * 64 + 128 = -3968; weight[255] =
  // min(-3968 + 8160, 255) + 1 = 256; weight[0] is negative and clamps to 0.
  MaskWeights ramp = build_mask_weights(256, 128, 64);
  // At this softness each mask value adds 32. The ramp therefore leaves zero at 124 and is full by
  // 132, where -3968 + 4224 = 256 is limited to 255 before the 1 is added.
  EXPECT_EQ(ramp.weight[0], 0);
  EXPECT_EQ(ramp.weight[255], 256);
  EXPECT_EQ(ramp.weight[124], 1);  // min(-3968 + 3968, 255) + 1
  MaskWeights half = build_mask_weights(128, 128, 64);
  // Opacity scales the finished weight: 256 * 128 >> 8 = 128.
  EXPECT_EQ(half.weight[255], 128);
  // Out-of-range inputs are clamped where they are used.
  MaskWeights over = build_mask_weights(300, 400, -5);
  // The negative softness acts as 0, so the flat rule applies: the threshold is limited to 255 and
  // the weight is 255 + 1 = 256 for each mask value.
  EXPECT_EQ(over.weight[0], 256);
  // A weight of 256 already replaces the target with the source; a larger one would carry the
  // result past the source value.
  for (int v = 0; v < 256; ++v) EXPECT_LE(over.weight[v], 256);
}

}  // namespace
}  // namespace kivra::graphics
