// The SSE2 form of one supersampled target pixel: both column samples of a
// sample row side by side in eight 16-bit lanes. Every intermediate fits 16
// bits (at most 255 * 256), so the scalar form's limits never act, and
// _mm_avg_epu16 is exactly its (p + q + 1) >> 1. Built with -msse2.
#include <emmintrin.h>

#include <cstring>

#include "graphics/effects/supersample_kernel.h"

namespace kivra::graphics::effects_detail {

void supersample_pixel_sse2(std::uint8_t* out, const std::uint8_t* src, std::size_t stride, std::size_t xa,
                            unsigned fxa, std::size_t xb, unsigned fxb, std::size_t ya, unsigned fya, std::size_t yb,
                            unsigned fyb) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wx = _mm_set_epi16(short(fxb), short(fxb), short(fxb), short(fxb), short(fxa), short(fxa), short(fxa), short(fxa));
  const __m128i ux = _mm_sub_epi16(_mm_set1_epi16(256), wx);
  // One sample row: [left tap of a, of b] and [right tap of a, of b], weighed.
  auto across = [&](std::size_t row) {
    std::uint64_t a, b;
    std::memcpy(&a, src + row + xa, 8);
    std::memcpy(&b, src + row + xb, 8);
    const __m128i pa = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(a)), zero);  // P00a | P01a
    const __m128i pb = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(b)), zero);
    const __m128i left = _mm_unpacklo_epi64(pa, pb), right = _mm_unpackhi_epi64(pa, pb);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, ux), _mm_mullo_epi16(right, wx)), 8);
  };
  auto sample = [&](std::size_t y, unsigned fy) {
    const __m128i w = _mm_set1_epi16(short(fy)), u = _mm_set1_epi16(short(256 - fy));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(across(y), u), _mm_mullo_epi16(across(y + stride), w)), 8);
  };
  const __m128i rows = _mm_avg_epu16(sample(ya, fya), sample(yb, fyb));  // [column a | column b]
  const __m128i v = _mm_avg_epu16(rows, _mm_srli_si128(rows, 8));
  const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
  std::memcpy(out, &packed, 4);
}

}  // namespace kivra::graphics::effects_detail
