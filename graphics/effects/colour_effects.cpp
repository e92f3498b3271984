// Per-pixel colour effects over a rectangle (saturation, tone, sepia,
// brightness, negative) and the plain rectangle copies.
#include <cstring>

#include "graphics/compositor/filters.h"
#include "graphics/effects/colour_kernels.h"
#include "graphics/effects/effect_support.h"

namespace kivra::graphics::effects_detail {
namespace {

void sepia_row(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const std::int64_t v = (117 * std::int64_t{p[0]} + 601 * std::int64_t{p[1]} + 306 * std::int64_t{p[2]}) * 1024;
    p[0] = clamp_byte((v - 46347025) / 1048576);
    p[1] = clamp_byte((v - 287585) / 1048576);
    p[2] = clamp_byte((v + 18748416) / 1048576);
  }
}

}  // namespace

void brightness_row(std::uint8_t* p, std::size_t n, int shift, RowTier tier) {
#if defined(KIVRA_X86_SIMD)
  if (tier != RowTier::scalar && row_tier_supported(RowTier::sse2)) return brightness_row_sse2(p, n, shift);
#else
  (void)tier;
#endif
  std::uint8_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = clamp_byte(c + shift);
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  }
}

void negative_row(std::uint8_t* p, std::size_t n, RowTier tier) {
#if defined(KIVRA_X86_SIMD)
  if (tier != RowTier::scalar && row_tier_supported(RowTier::sse2)) return negative_row_sse2(p, n);
#else
  (void)tier;
#endif
  for (std::size_t i = 0; i < n; ++i, p += 4) store32(p, load32(p) ^ 0x00FFFFFFu);
}

bool is_colour_effect(FilterEffect e) {
  switch (e) {
    case FilterEffect::saturation: case FilterEffect::tone: case FilterEffect::sepia:
    case FilterEffect::brightness: case FilterEffect::negative:
    case FilterEffect::copy_with_properties: case FilterEffect::copy_image:
      return true;
    default:
      return false;
  }
}

void colour_pixels(FilterEffect e, const PixelBuffer& source, const EffectRect& r, const FilterArgs& a,
                   PixelBuffer& result) {
  const auto n = static_cast<std::size_t>(result.width());
  for (int j = 0; j < result.height(); ++j) {
    std::uint8_t* out = result.row(j);
    std::memcpy(out, source.pixel(static_cast<int>(r.x0), static_cast<int>(r.y0) + j), n * 4);
    switch (e) {
      case FilterEffect::saturation: apply_saturation(out, out, n, static_cast<std::int32_t>(a.value)); break;
      case FilterEffect::tone: apply_tone(out, out, n, static_cast<std::int32_t>(a.value)); break;
      case FilterEffect::sepia: sepia_row(out, n); break;
      case FilterEffect::brightness: brightness_row(out, n, static_cast<int>(std::min<std::uint32_t>(a.value, 512)) - 128); break;
      case FilterEffect::negative: negative_row(out, n); break;
      default: break;  // the copies
    }
  }
}

}  // namespace kivra::graphics::effects_detail
