// The SSE2 row form, one pixel per step. Built with -msse2.
#include <emmintrin.h>

#include <cstring>

#include "graphics/present/smooth_rows.h"

namespace kivra::graphics {

void smooth_row_sse2(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
                     const SmoothTap* cols, std::size_t count, std::uint32_t wy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wyv = _mm_set_epi16(static_cast<short>(wy), static_cast<short>(wy),
                                    static_cast<short>(wy), static_cast<short>(wy),
                                    static_cast<short>(256 - wy), static_cast<short>(256 - wy),
                                    static_cast<short>(256 - wy), static_cast<short>(256 - wy));
  for (std::size_t i = 0; i < count; ++i, out += 4) {
    const SmoothTap& t = cols[i];
    if (!t.valid) {
      std::memset(out, 0, 4);
      continue;
    }
    const std::size_t o0 = static_cast<std::size_t>(t.first) * 4;
    const std::size_t o1 = static_cast<std::size_t>(t.second) * 4;
    // Eight 16-bit lanes: the left tap's four channels, then the right's.
    // Every product fits 16 bits (255 * 256), and mulhi gives exactly the
    // floored (x * w) >> 16 of each half.
    std::uint32_t a, b, c, d;
    std::memcpy(&a, r0 + o0, 4);
    std::memcpy(&b, r0 + o1, 4);
    std::memcpy(&c, r1 + o0, 4);
    std::memcpy(&d, r1 + o1, 4);
    const short wx = static_cast<short>(t.weight), ux = static_cast<short>(256 - t.weight);
    const __m128i wxv = _mm_set_epi16(wx, wx, wx, wx, ux, ux, ux, ux);
    const __m128i top = _mm_mullo_epi16(
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)),
                                             _mm_cvtsi32_si128(static_cast<int>(b))),
                          zero),
        wxv);
    const __m128i bottom = _mm_mullo_epi16(
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c)),
                                             _mm_cvtsi32_si128(static_cast<int>(d))),
                          zero),
        wxv);
    const __m128i top_sum = _mm_add_epi16(top, _mm_srli_si128(top, 8));
    const __m128i bottom_sum = _mm_add_epi16(bottom, _mm_srli_si128(bottom, 8));
    const __m128i halves = _mm_mulhi_epu16(_mm_unpacklo_epi64(top_sum, bottom_sum), wyv);
    const __m128i sum = _mm_add_epi16(halves, _mm_srli_si128(halves, 8));
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
    std::memcpy(out, &packed, 4);
  }
}

}  // namespace kivra::graphics
