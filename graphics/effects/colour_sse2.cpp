// SSE2 forms of the colour effects that are plain byte arithmetic:
// brightness is a saturating add or subtract of |value - 128| on the colour
// bytes, negative an exclusive or of them; alpha bytes pass unchanged.
// Built with -msse2.
#include <emmintrin.h>

#include <cstring>

#include "graphics/effects/colour_kernels.h"

namespace kivra::graphics::effects_detail {

void brightness_row_sse2(std::uint8_t* p, std::size_t n, int shift) {
  const int amount = shift < 0 ? -shift : shift;
  const std::uint8_t a = static_cast<std::uint8_t>(amount > 255 ? 255 : amount);
  // The amount on the colour bytes, 0 on alpha.
  const __m128i add = _mm_set1_epi32(static_cast<int>(a | (a << 8) | (a << 16)));
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4, p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), shift < 0 ? _mm_subs_epu8(v, add) : _mm_adds_epu8(v, add));
  }
  for (; i < n; ++i, p += 4)
    for (int c = 0; c < 3; ++c) {
      const int v = p[c] + shift;
      p[c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

void negative_row_sse2(std::uint8_t* p, std::size_t n) {
  const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4, p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_xor_si128(v, mask));
  }
  for (; i < n; ++i, p += 4)
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(255 - p[c]);
}

}  // namespace kivra::graphics::effects_detail
