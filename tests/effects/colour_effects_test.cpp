// The colour effects, fills, alpha gradients and copies through the filter
// dispatcher: exact bytes on small coded pictures, where the result goes,
// and which layer's has_alpha changes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/effects/colour_kernels.h"
#include "tests/effects/effect_fixture.h"

namespace kivra::graphics {
namespace {

constexpr EffectRect whole4{0, 0, 3, 3};

struct PixelCase {
  const char* name;
  FilterEffect effect;
  std::uint32_t value;
  Px in, out;
};

TEST(ColourEffects, EachEffectMapsOnePixelAsItsFormulaSays) {
  const PixelCase cases[] = {
      {"brightness 128 keeps", FilterEffect::brightness, 128, {10, 200, 255, 9}, {10, 200, 255, 9}},
      {"brightness 0 subtracts 128", FilterEffect::brightness, 0, {10, 200, 255, 9}, {0, 72, 127, 9}},
      {"brightness 256 adds 128", FilterEffect::brightness, 256, {10, 200, 255, 9}, {138, 255, 255, 9}},
      {"threshold 0 is white", FilterEffect::threshold, 0, {0, 0, 0, 9}, {255, 255, 255, 9}},
      {"threshold 256 is black", FilterEffect::threshold, 256, {255, 255, 255, 9}, {0, 0, 0, 9}},
      {"threshold at the sum", FilterEffect::threshold, 100, {100, 100, 100, 9}, {255, 255, 255, 9}},
      {"threshold below the sum", FilterEffect::threshold, 100, {100, 100, 99, 9}, {0, 0, 0, 9}},
      {"sepia white", FilterEffect::sepia, 0, {255, 255, 255, 40}, {210, 254, 255, 40}},
      {"sepia black", FilterEffect::sepia, 0, {0, 0, 0, 40}, {0, 0, 17, 40}},
      {"negative", FilterEffect::negative, 1, {1, 100, 255, 33}, {254, 155, 0, 33}},
      {"tone neutral", FilterEffect::tone, 0x808080, {1, 100, 255, 33}, {1, 100, 255, 33}},
      {"tone full blue lift", FilterEffect::tone, 0x8080FF, {0, 100, 255, 33}, {253, 100, 255, 33}},
      {"saturation 0 greys", FilterEffect::saturation, 0, {90, 90, 90, 5}, {90, 90, 90, 5}},
      {"fill colour", FilterEffect::fill_colour, 0x12345678, {1, 2, 3, 4}, {0x78, 0x56, 0x34, 0xFF}},
      {"fill argb", FilterEffect::fill_argb, 0x12345678, {1, 2, 3, 4}, {0x78, 0x56, 0x34, 0x12}},
      {"set alpha", FilterEffect::set_alpha, 0x1FF80, {1, 2, 3, 4}, {1, 2, 3, 0x80}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.source = record_with(make_buffer(2, 1, [&](int, int) { return c.in; }));
    auto t = s.target();
    ASSERT_EQ(run_filter_effect(c.effect, t, {0, 0, 1, 0}, testing::args(c.value)), 0);
    EXPECT_EQ(px(*s.source.owned_pixels, 0, 0), c.out);
    EXPECT_EQ(px(*s.source.owned_pixels, 1, 0), c.out);
  }
}

TEST(ColourEffects, NegativeTwiceGivesThePictureBack) {
  Scene s;
  s.source = record_with(coded(5, 4, 77));
  const PixelBuffer before = s.source.owned_pixels->clone();
  auto t = s.target();
  ASSERT_EQ(run_filter_effect(FilterEffect::negative, t, {0, 0, 4, 3}, {}), 0);
  EXPECT_FALSE(testing::same_pixels(*s.source.owned_pixels, before));
  ASSERT_EQ(run_filter_effect(FilterEffect::negative, t, {0, 0, 4, 3}, {}), 0);
  EXPECT_TRUE(testing::same_pixels(*s.source.owned_pixels, before));
}

TEST(ColourEffects, WithoutDestinationTheSourceIsCroppedOrChangedInPlace) {
  Scene s;
  s.source = record_with(coded(6, 5));
  auto t = s.target();
  // A rectangle effect crops: 3 x 2 from (2, 1), sized fields follow.
  ASSERT_EQ(run_filter_effect(FilterEffect::brightness, t, {2, 1, 4, 2}, testing::args(128)), 0);
  ASSERT_EQ(s.source.owned_pixels->width(), 3);
  EXPECT_EQ(s.source.image_width, 3);
  EXPECT_EQ(s.source.height, 2);
  EXPECT_EQ(px(*s.source.owned_pixels, 0, 0), (Px{2, 1, 7, 255}));
  EXPECT_EQ(px(*s.source.owned_pixels, 2, 1), (Px{4, 2, 7, 255}));
  EXPECT_EQ(s.marks, 2);
  // A whole-image effect changes only the rectangle and keeps the size.
  ASSERT_EQ(run_filter_effect(FilterEffect::fill_colour, t, {1, 0, 1, 0}, testing::args(0)), 0);
  EXPECT_EQ(s.source.owned_pixels->width(), 3);
  EXPECT_EQ(px(*s.source.owned_pixels, 0, 0), (Px{2, 1, 7, 255}));
  EXPECT_EQ(px(*s.source.owned_pixels, 1, 0), (Px{0, 0, 0, 255}));
}

TEST(ColourEffects, CopyImageGivesTheDestinationTheRectangleAndTheSourcesAlphaFlag) {
  Scene s;
  s.source = record_with(coded(6, 5), true);
  s.source.opacity = 100;
  auto t = s.target(true);
  ASSERT_EQ(run_filter_effect(FilterEffect::copy_image, t, {1, 2, 3, 4}, {}), 0);
  ASSERT_TRUE(s.dest.owned_pixels);
  EXPECT_EQ(s.dest.width, 3);
  EXPECT_EQ(s.dest.height, 3);
  EXPECT_EQ(px(*s.dest.owned_pixels, 0, 0), (Px{1, 2, 7, 255}));
  EXPECT_EQ(px(*s.dest.owned_pixels, 2, 2), (Px{3, 4, 7, 255}));
  EXPECT_TRUE(s.dest.has_alpha);
  EXPECT_EQ(s.dest.opacity, 256);  // copy_image copies no properties
  EXPECT_EQ(s.source.owned_pixels->width(), 6);
  ASSERT_EQ(run_filter_effect(FilterEffect::copy_with_properties, t, {0, 0, 1, 1}, {}), 0);
  EXPECT_EQ(s.dest.opacity, 100);
  EXPECT_EQ(s.dest.width, 2);
}

TEST(ColourEffects, FillsDecideTheAlphaFlagOfTheLayerReceivingThePicture) {
  struct Case {
    FilterEffect effect;
    std::uint32_t value;
    EffectRect rect;
    bool expect;
  } cases[] = {
      {FilterEffect::set_alpha, 255, whole4, false}, {FilterEffect::set_alpha, 255, {0, 0, 1, 3}, true},
      {FilterEffect::set_alpha, 254, whole4, true},  {FilterEffect::fill_argb, 0xFF000000u, whole4, false},
      {FilterEffect::fill_argb, 0xFEFFFFFFu, whole4, true}, {FilterEffect::fill_argb, 0xFF000000u, {1, 1, 3, 3}, true},
  };
  for (const Case& c : cases) {
    for (const bool initial : {false, true}) {
      Scene s;
      s.source = record_with(coded(4, 4), initial);
      auto in_place = s.target();
      ASSERT_EQ(run_filter_effect(c.effect, in_place, c.rect, testing::args(c.value)), 0);
      EXPECT_EQ(s.source.has_alpha, c.expect);
      // With a destination only the destination's flag changes.
      Scene d;
      d.source = record_with(coded(4, 4), initial);
      auto to_dest = d.target(true);
      ASSERT_EQ(run_filter_effect(c.effect, to_dest, c.rect, testing::args(c.value)), 0);
      EXPECT_EQ(d.dest.has_alpha, c.expect);
      EXPECT_EQ(d.source.has_alpha, initial);
      EXPECT_TRUE(testing::same_pixels(*d.source.owned_pixels, coded(4, 4)));
      EXPECT_EQ(d.dest.width, 4);
    }
  }
}

std::vector<int> alpha_row(const PixelBuffer& b, int y) {
  std::vector<int> v;
  for (int x = 0; x < b.width(); ++x) v.push_back(px(b, x, y).a);
  return v;
}
std::vector<int> alpha_column(const PixelBuffer& b, int x) {
  std::vector<int> v;
  for (int y = 0; y < b.height(); ++y) v.push_back(px(b, x, y).a);
  return v;
}

TEST(ColourEffects, AlphaGradientsRunOpaqueAtAHorizontallyAndAtBVertically) {
  struct Case {
    std::int64_t direction;
    std::int32_t a, b;
    bool column;
    std::vector<int> alphas;
  } cases[] = {
      {1, 2, 5, false, {255, 255, 255, 170, 85, 0, 0, 0}},
      {1, 5, 2, false, {0, 0, 0, 85, 170, 255, 255, 255}},
      {1, 3, 3, false, {255, 255, 255, 255, 0, 0, 0, 0}},
      {2, 1, 4, true, {255, 0, 85, 170, 255, 255}},
      {2, 4, 1, true, {255, 255, 170, 85, 0, 255}},
      {3, 1, 4, true, {255, 255, 255, 255, 255, 255}},
      // Ends far outside the picture: 64-bit ramp arithmetic.
      {1, -2000000000, 2000000000, false, {128, 128, 128, 128, 128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction * 100 + c.a);
    Scene s;
    s.source = record_with(coded(8, 6));
    auto t = s.target();
    ASSERT_EQ(run_filter_effect(FilterEffect::alpha_gradient, t, {0, 0, 7, 5},
                                testing::args(static_cast<std::uint32_t>(c.a), static_cast<std::uint32_t>(c.b), c.direction)),
              0);
    EXPECT_EQ(c.column ? alpha_column(*s.source.owned_pixels, 3) : alpha_row(*s.source.owned_pixels, 2), c.alphas);
    EXPECT_EQ(s.source.has_alpha, c.direction != 3);
  }
  // Vertical: the columns after x1 (A < B) go transparent on the ramp rows.
  Scene s;
  s.source = record_with(coded(8, 6));
  auto t = s.target();
  ASSERT_EQ(run_filter_effect(FilterEffect::alpha_gradient, t, {2, 0, 4, 5}, testing::args(1, 4, 2)), 0);
  EXPECT_EQ(alpha_row(*s.source.owned_pixels, 3), (std::vector<int>{255, 255, 170, 170, 170, 0, 0, 0}));
  EXPECT_EQ(alpha_row(*s.source.owned_pixels, 0), (std::vector<int>(8, 255)));
}

TEST(ColourEffects, NothingHappensWithoutPixelsOrWithAnEmptyRectangle) {
  Scene s;  // fresh record: 1 x 1, no pixels
  auto t = s.target(true);
  EXPECT_EQ(run_filter_effect(FilterEffect::sepia, t, {0, 0, 0, 0}, {}), 0);
  EXPECT_FALSE(s.dest.owned_pixels);
  s.source = record_with(coded(4, 4));
  EXPECT_EQ(run_filter_effect(FilterEffect::copy_image, t, {3, 0, 1, 3}, {}), 0);  // x0 > x1
  EXPECT_FALSE(s.dest.owned_pixels);
  EXPECT_TRUE(s.reporter.requests.empty());
  // A rectangle beyond the buffer (sizes the record claims) is bounded by it.
  s.source.image_width = 100;
  EXPECT_EQ(run_filter_effect(FilterEffect::copy_image, t, {2, 0, 99, 3}, {}), 0);
  ASSERT_TRUE(s.dest.owned_pixels);
  EXPECT_EQ(s.dest.width, 2);
}

TEST(ColourEffects, ADestinationSharingTheSourceReceivesTheResult) {
  Scene s;
  s.source = record_with(coded(5, 5));
  EffectTarget t{s.source, &s.source, nullptr, s.reporter, {}, nullptr};
  ASSERT_EQ(run_filter_effect(FilterEffect::copy_with_properties, t, {1, 1, 3, 2}, {}), 0);
  EXPECT_EQ(s.source.width, 3);
  EXPECT_EQ(px(*s.source.owned_pixels, 0, 0), (Px{1, 1, 7, 255}));
  EXPECT_EQ(px(*s.source.owned_pixels, 2, 1), (Px{3, 2, 7, 255}));
}

TEST(ColourEffects, AnInPlaceChangeOfAFilteredLayerIsDrawnNotLost) {
  Scene s;
  s.source = record_with(coded(3, 3));
  s.source.tone = 0x000000;
  s.source.filtered_pixels = s.source.owned_pixels->clone();
  s.source.filtered_key = s.source.filter_key();
  ASSERT_EQ(s.source.current_pixels(), &*s.source.filtered_pixels);
  auto t = s.target();
  ASSERT_EQ(run_filter_effect(FilterEffect::fill_colour, t, {0, 0, 2, 2}, testing::args(0x00FF00)), 0);
  // The filtered copy is stale now: it is rebuilt from the filled pixels.
  EXPECT_NE(s.source.filtered_key, s.source.filter_key());
  EXPECT_EQ(px(*s.source.owned_pixels, 1, 1), (Px{0, 255, 0, 255}));
}

}  // namespace
}  // namespace kivra::graphics

namespace kivra::graphics {
namespace {

TEST(ColourEffectTiers, GiveTheScalarBytes) {
  if (!row_tier_supported(RowTier::sse2)) GTEST_SKIP() << "processor lacks SSE2";
  std::mt19937 g(5);
  for (const std::size_t n : {1u, 3u, 4u, 7u, 64u, 129u}) {
    std::vector<std::uint8_t> row(n * 4);
    for (auto& b : row) b = static_cast<std::uint8_t>(g() % 4 == 0 ? (g() & 1) * 255 : g() & 255);
    for (const int shift : {-128, -127, -1, 0, 1, 77, 128, 384}) {
      std::vector<std::uint8_t> scalar = row, simd = row;
      effects_detail::brightness_row(scalar.data(), n, shift, RowTier::scalar);
      effects_detail::brightness_row(simd.data(), n, shift, RowTier::sse2);
      EXPECT_EQ(scalar, simd) << n << " " << shift;
    }
    std::vector<std::uint8_t> scalar = row, simd = row;
    effects_detail::negative_row(scalar.data(), n, RowTier::scalar);
    effects_detail::negative_row(simd.data(), n, RowTier::sse2);
    EXPECT_EQ(scalar, simd) << n;
  }
}

}  // namespace
}  // namespace kivra::graphics
