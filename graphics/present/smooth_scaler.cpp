/*
 * Resamples a four-channel picture bilinearly through one table for columns and one for rows.
 * smooth_scale has taps turn the fixed-point positions from smooth_entries into source indices and
 * weights, then passes row ranges to scale_row, which blends two source rows into one target row.
 * The tables are complete before the first band starts and are only read afterwards. The SSE2 and
 * scalar paths give the same bytes and must be changed together.
 */
#include "graphics/present/smooth_scaler.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "graphics/present/row_bands.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivra::graphics {
namespace {

// Division in C++ truncates toward zero, so a quotient with a remainder and unlike signs is
// lowered by one: -150 / 100 gives -1, then -2, and floor_mod yields 50.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

std::int64_t clamp_to_i64(__int128 v) {
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  return v < lo ? lo : v > hi ? hi : static_cast<std::int64_t>(v);
}

// One target column or row: where its two taps are and how they weigh.
struct Tap {
  bool valid = false;
  std::int32_t first = 0, second = 0;  // source positions (second clamped)
  std::uint16_t weight = 0;            // sharpened fraction 0..255
};

std::vector<Tap> taps(std::int64_t first, std::int64_t last, std::int64_t target_size_100,
                      std::int64_t source_size) {
  const std::vector<std::int64_t> entries = smooth_entries(first, last, target_size_100);
  std::vector<Tap> out(entries.size());
  const std::int64_t base = floor_div(first, 100);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int64_t e = entries[i];
    // Entries are offsets from the pixel that holds `first`. For e = -64 the shift gives -1 and
    // the mask below gives 192, so position and fraction still add up to e.
    const std::int64_t pos = base + (e >> 8);  // arithmetic shift: floor
    if (pos < 0 || pos >= source_size) continue;
    Tap& t = out[i];
    t.valid = true;
    t.first = static_cast<std::int32_t>(pos);
    // On the last pixel both taps are the same, so the weight has no effect there.
    t.second = static_cast<std::int32_t>(std::min(pos + 1, source_size - 1));
    t.weight = static_cast<std::uint16_t>(sharpen_fraction(static_cast<int>(e & 0xFF)));
  }
  return out;
}

// A uniform 255 with wy = 128 gives top = bottom = 65280, and each half floors from 127.5 to 127,
// so the result is 254. Merging the two shifts into one would change such pixels.
inline std::uint32_t blend_channel(std::uint32_t p00, std::uint32_t p01, std::uint32_t p10,
                                   std::uint32_t p11, std::uint32_t wx, std::uint32_t wy) {
  const std::uint32_t top = std::min<std::uint32_t>(p00 * (256 - wx) + p01 * wx, 65535);
  const std::uint32_t bottom = std::min<std::uint32_t>(p10 * (256 - wx) + p11 * wx, 65535);
  const std::uint32_t v = ((top * (256 - wy)) >> 16) + ((bottom * wy) >> 16);
  return std::min<std::uint32_t>(v, 255);
}

void scale_row(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
               const std::vector<Tap>& cols, std::uint32_t wy) {
  const std::size_t n = cols.size();
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // _mm_set_epi16 takes the highest lane first, so 256 - wy lands in the low four lanes, where the
  // top sums are placed later.
  const __m128i wyv = _mm_set_epi16(static_cast<short>(wy), static_cast<short>(wy),
                                    static_cast<short>(wy), static_cast<short>(wy),
                                    static_cast<short>(256 - wy), static_cast<short>(256 - wy),
                                    static_cast<short>(256 - wy), static_cast<short>(256 - wy));
#endif
  for (std::size_t i = 0; i < n; ++i, out += 4) {
    const Tap& t = cols[i];
    if (!t.valid) {
      std::memset(out, 0, 4);
      continue;
    }
    const std::size_t o0 = static_cast<std::size_t>(t.first) * 4;
    const std::size_t o1 = static_cast<std::size_t>(t.second) * 4;
#if defined(__SSE2__)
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
    // Adds the right tap's lanes onto the left's. The weights total 256, so a sum is at most 65280
    // and cannot wrap; the upper lanes are leftovers that the 64-bit unpack below drops.
    const __m128i top_sum = _mm_add_epi16(top, _mm_srli_si128(top, 8));
    const __m128i bottom_sum = _mm_add_epi16(bottom, _mm_srli_si128(bottom, 8));
    const __m128i halves = _mm_mulhi_epu16(_mm_unpacklo_epi64(top_sum, bottom_sum), wyv);
    const __m128i sum = _mm_add_epi16(halves, _mm_srli_si128(halves, 8));
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
    std::memcpy(out, &packed, 4);
#else
    const std::uint32_t wx = t.weight;
    for (int ch = 0; ch < 4; ++ch)
      out[ch] = static_cast<std::uint8_t>(
          blend_channel(r0[o0 + ch], r0[o1 + ch], r1[o0 + ch], r1[o1 + ch], wx, wy));
#endif
  }
}

}  // namespace

// With four source pixels on eight target pixels (first 0, last 300, size 800) the divisor is 700:
// entry 1 is 109, and entry 7 is 768, exactly pixel 3. Subtracting 100 from the size is what puts
// the last entry on `last`.
std::vector<std::int64_t> smooth_entries(std::int64_t first, std::int64_t last,
                                         std::int64_t target_size_100) {
  std::vector<std::int64_t> out;
  const std::int64_t count = target_size_100 / 100;
  if (count < 1) return out;
  const std::int64_t fraction = 256 * floor_mod(first, 100) / 100;
  // The difference of two 64-bit values may not fit 64 bits, so it is taken in 128 and saturated.
  const std::int64_t span = clamp_to_i64(static_cast<__int128>(last) - first);
  // A one-pixel target would otherwise divide by zero.
  const std::int64_t divisor = target_size_100 == 100 ? 100 : target_size_100 - 100;
  out.resize(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    __int128 e;
    // When shrinking, the starting fraction is scaled with the step; otherwise it is added as it
    // is. A mirrored rectangle has a negative span and so takes the second form.
    if (target_size_100 < span)
      e = static_cast<__int128>(span) * (256 * static_cast<__int128>(i) + fraction) / divisor;
    else
      e = static_cast<__int128>(span) * 256 * i / divisor + fraction;
    out[static_cast<std::size_t>(i)] = clamp_to_i64(e);
  }
  return out;
}

bool smooth_scale(MutableImageView target, ImageView source, std::int64_t a, std::int64_t b,
                  std::int64_t c, std::int64_t d, std::int64_t g, std::int64_t h,
                  WorkerPool* pool) {
  if (source.empty() || target.empty() || g < 100 || h < 100) return false;
  if (g / 100 > target.width || h / 100 > target.height) return false;
  const std::vector<Tap> cols = taps(a, c, g, source.width);
  const std::vector<Tap> rows = taps(b, d, h, source.height);
  const std::size_t row_bytes = cols.size() * 4;
  // The lambda holds the local tables by reference, so all bands have to finish before
  // run_row_bands returns.
  run_row_bands(pool, job_scale_smooth, 0, static_cast<int>(rows.size()), [&](int begin, int end) {
    for (int ty = begin; ty < end; ++ty) {
      std::uint8_t* out = target.row(ty);
      const Tap& r = rows[static_cast<std::size_t>(ty)];
      if (!r.valid) {
        std::memset(out, 0, row_bytes);
        continue;
      }
      scale_row(out, source.row(r.first), source.row(r.second), cols, r.weight);
    }
  });
  return true;
}

bool smooth_scale_whole(MutableImageView target, ImageView source, WorkerPool* pool) {
  if (source.empty() || target.empty()) return false;
  // Widening to 64 bits comes before the factor 100, so large sizes do not overflow int.
  return smooth_scale(target, source, 0, 0, std::int64_t{source.width - 1} * 100,
                      std::int64_t{source.height - 1} * 100, std::int64_t{target.width} * 100,
                      std::int64_t{target.height} * 100, pool);
}

}  // namespace kivra::graphics
