// The AVX2 halves, eight columns a step. Built with -mavx2; only called
// when the processor reports AVX2. Raw pointers only, so no library
// template is instantiated here with AVX2 code.
#include <immintrin.h>

#include <cstring>

#include "graphics/present/smooth_rows.h"

namespace kivra::graphics {
namespace {

using V = __m256i;

V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }

// The pixels the lanes' indices (0 .. 15) pick from two loads of eight.
V pick16(V first8, V next8, V index) {
  const V from_first = _mm256_permutevar8x32_epi32(first8, index);
  const V from_next = _mm256_permutevar8x32_epi32(next8, index);
  const V take_next = _mm256_slli_epi32(index, 28);  // bit 3 into the sign
  return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(from_first),
                                              _mm256_castsi256_ps(from_next),
                                              _mm256_castsi256_ps(take_next)));
}

// p0 * (256 - w) + p1 * w as (p0 << 8) + (p1 - p0) * w: every step wraps
// modulo 2^16, and the true sum is below 2^16, so the lanes hold it exactly.
V half_sums(V p0, V p1, V w) {
  return _mm256_add_epi16(_mm256_slli_epi16(p0, 8), _mm256_mullo_epi16(_mm256_sub_epi16(p1, p0), w));
}

}  // namespace

void smooth_columns_avx2(std::uint16_t* out, const std::uint8_t* row, const SmoothGroup* groups,
                         std::size_t group_count, const SmoothTap* tail, std::size_t tail_count) {
  const V zero = _mm256_setzero_si256();
  for (std::size_t g = 0; g < group_count; ++g, out += 32) {
    const SmoothGroup& group = groups[g];
    V p0, p1;
    if (group.span == 8) {
      const V pixels = load(row + static_cast<std::size_t>(group.base) * 4);
      p0 = _mm256_permutevar8x32_epi32(pixels, load(group.first));
      p1 = _mm256_permutevar8x32_epi32(pixels, load(group.second));
    } else if (group.span == 16) {
      const std::uint8_t* at = row + static_cast<std::size_t>(group.base) * 4;
      const V first8 = load(at), next8 = load(at + 32);
      p0 = pick16(first8, next8, load(group.first));
      p1 = pick16(first8, next8, load(group.second));
    } else {
      alignas(32) std::uint32_t a[8], b[8];
      for (int j = 0; j < 8; ++j) {
        a[j] = b[j] = 0;  // an invalid column: zero sums
        if (group.first[j] < 0) continue;
        std::memcpy(&a[j], row + static_cast<std::size_t>(group.first[j]) * 4, 4);
        std::memcpy(&b[j], row + static_cast<std::size_t>(group.second[j]) * 4, 4);
      }
      p0 = load(a);
      p1 = load(b);
    }
    const V w0 = load(group.weights[0]), w1 = load(group.weights[1]);
    _mm256_storeu_si256(reinterpret_cast<V*>(out),
                        half_sums(_mm256_unpacklo_epi8(p0, zero), _mm256_unpacklo_epi8(p1, zero), w0));
    _mm256_storeu_si256(reinterpret_cast<V*>(out + 16),
                        half_sums(_mm256_unpackhi_epi8(p0, zero), _mm256_unpackhi_epi8(p1, zero), w1));
  }
  for (std::size_t i = 0; i < tail_count; ++i, out += 4) {
    const SmoothTap& t = tail[i];
    const std::uint8_t* p0 = row + static_cast<std::size_t>(t.first) * 4;
    const std::uint8_t* p1 = row + static_cast<std::size_t>(t.second) * 4;
    for (int c = 0; c < 4; ++c)
      out[c] = t.valid ? static_cast<std::uint16_t>(p0[c] * (256u - t.weight) + p1[c] * t.weight) : 0;
  }
}

void smooth_blend_rows_avx2(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom,
                            std::size_t count, std::uint32_t wy) {
  const V up = _mm256_set1_epi16(static_cast<short>(256 - wy));
  const V down = _mm256_set1_epi16(static_cast<short>(wy));
  auto blend = [&](V t, V b) {
    return _mm256_add_epi16(_mm256_mulhi_epu16(t, up), _mm256_mulhi_epu16(b, down));
  };
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8, out += 32, top += 32, bottom += 32) {
    const V lo = blend(load(top), load(bottom)), hi = blend(load(top + 16), load(bottom + 16));
    // The in-lane pack puts columns 0 1 2 3 and 4 5 6 7 back in order.
    _mm256_storeu_si256(reinterpret_cast<V*>(out), _mm256_packus_epi16(lo, hi));
  }
  for (std::size_t n = (count - i) * 4, k = 0; k < n; ++k)
    out[k] = static_cast<std::uint8_t>(((top[k] * (256 - wy)) >> 16) + ((bottom[k] * wy) >> 16));
}

}  // namespace kivra::graphics
