// The SSE2 halves of the smooth scaler: column sums, then the row blend. Built with -msse2.
#include <emmintrin.h>

#include <cstring>

#include "graphics/present/smooth_rows.h"

namespace kivra::graphics {

std::vector<SmoothColumn> smooth_columns(const std::vector<SmoothTap>& cols) {
  std::vector<SmoothColumn> out(cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const SmoothTap& t = cols[i];
    SmoothColumn& c = out[i];
    c.valid = t.valid;
    if (!t.valid) continue;  // zero weights on pixel 0
    c.first = static_cast<std::uint32_t>(t.first) * 4;
    c.second = static_cast<std::uint32_t>(t.second) * 4;
    for (int k = 0; k < 4; ++k) {
      c.weights[k] = static_cast<std::int16_t>(256 - t.weight);
      c.weights[k + 4] = static_cast<std::int16_t>(t.weight);
    }
  }
  return out;
}

void smooth_columns_sse2(std::uint16_t* out, const std::uint8_t* row, const SmoothColumn* cols, std::size_t count) {
  const __m128i zero = _mm_setzero_si128();
  // An invalid column has zero weights on pixel 0, so it sums to 0.
  auto pair = [row](const SmoothColumn& c) {
    if (c.second == c.first + 4) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + c.first));
    std::uint32_t a, b;
    std::memcpy(&a, row + c.first, 4);
    std::memcpy(&b, row + c.second, 4);
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
  };
  auto weights = [](const SmoothColumn& c) { return _mm_load_si128(reinterpret_cast<const __m128i*>(c.weights)); };
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2, out += 8) {
    // Two columns: each one's two taps in eight lanes, then the halves added.
    const __m128i both = _mm_unpacklo_epi64(pair(cols[i]), pair(cols[i + 1]));
    const __m128i a = _mm_mullo_epi16(_mm_unpacklo_epi8(both, zero), weights(cols[i]));
    const __m128i b = _mm_mullo_epi16(_mm_unpackhi_epi8(both, zero), weights(cols[i + 1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)));
  }
  if (i < count) {
    const __m128i v = _mm_mullo_epi16(_mm_unpacklo_epi8(pair(cols[i]), zero), weights(cols[i]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_add_epi16(v, _mm_srli_si128(v, 8)));
  }
}

void smooth_blend_rows_sse2(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom, std::size_t count,
                            std::uint32_t wy) {
  const __m128i up = _mm_set1_epi16(static_cast<short>(256 - wy)), down = _mm_set1_epi16(static_cast<short>(wy));
  auto blend = [&](__m128i t, __m128i b) { return _mm_add_epi16(_mm_mulhi_epu16(t, up), _mm_mulhi_epu16(b, down)); };
  auto load = [](const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4, out += 16, top += 16, bottom += 16) {
    const __m128i lo = blend(load(top), load(bottom)), hi = blend(load(top + 8), load(bottom + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i, out += 4, top += 4, bottom += 4) {
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom));
    const __m128i v = blend(t, b);
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(out, &packed, 4);
  }
}

}  // namespace kivra::graphics
