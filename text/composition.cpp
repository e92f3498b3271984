#include "text/composition.h"

#include "text/exact_division.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivra::text {
namespace {

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
Rgb rgb(std::uint32_t c) { return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)}; }
std::uint32_t packed(Rgb c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}

// a + (b - a) * n / d per channel, truncating toward zero (d at most 255).
inline Rgb between(Rgb a, Rgb b, int n, int d) {
  return {a.r + divide((b.r - a.r) * n, d), a.g + divide((b.g - a.g) * n, d), a.b + divide((b.b - a.b) * n, d)};
}

constexpr std::array<std::uint16_t, 256> make_coverage() {
  std::array<std::uint16_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    int high = 0, low = 0;
    for (int bit = 0; bit < 4; ++bit) {
      low += (v >> bit & 1) == 0;
      high += (v >> (bit + 4) & 1) == 0;
    }
    t[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(256 * high + low);
  }
  return t;
}
constexpr std::array<std::uint16_t, 256> coverage = make_coverage();

constexpr std::array<std::uint8_t, 17> make_alpha() {
  std::array<std::uint8_t, 17> t{};
  for (int n = 0; n <= 16; ++n) t[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(std::min(18 * n, 255));
  return t;
}
constexpr std::array<std::uint8_t, 17> alpha_of = make_alpha();

inline void put(std::uint8_t* p, Rgb c, int alpha) {
  p[0] = static_cast<std::uint8_t>(c.b);
  p[1] = static_cast<std::uint8_t>(c.g);
  p[2] = static_cast<std::uint8_t>(c.r);
  p[3] = static_cast<std::uint8_t>(alpha);
}

// The blend rule: a = alpha + 1 over the pixel's alpha P.
// Three shortcuts give the rule's own results: over alpha 0 the new alpha
// is `alpha` and each channel moves by (colour - C) * a / a; with alpha
// 255 (a = 256) the pixel becomes the opaque colour; with alpha 0 over an
// opaque pixel every change is below 1 and truncates away.
inline bool blend_shortcut(std::uint8_t* p, Rgb c, int alpha) {
  const int old = p[3];
  if (old == 0 || alpha == 255) {
    put(p, c, alpha);
    return true;
  }
  return alpha == 0 && old == 255;
}

#if defined(__SSE2__)
inline __m128 colour_lanes(Rgb c) {
  return _mm_setr_ps(static_cast<float>(c.b), static_cast<float>(c.g), static_cast<float>(c.r), 0.0f);
}

inline void blend(std::uint8_t* p, Rgb c, __m128 colour, int alpha) {
  if (blend_shortcut(p, c, alpha)) return;
  const int old = p[3];
  const int a = alpha + 1;
  const int next = old + a - ((old * a) >> 8) - 1;
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
  const __m128 x = _mm_mul_ps(_mm_sub_ps(colour, _mm_cvtepi32_ps(lanes)), _mm_set1_ps(static_cast<float>(a)));
  const __m128i q = _mm_cvttps_epi32(_mm_mul_ps(x, _mm_set1_ps(float_reciprocal[static_cast<std::size_t>(next + 1)])));
  const __m128i sum = _mm_add_epi32(lanes, q);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), zero);
  word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(p, &word, 3);
  p[3] = static_cast<std::uint8_t>(next);
}

// Four pixels of a row in one colour, by the blend rule without shortcuts
// (its shortcuts give the same results): alpha, old alpha and the channels
// in 32-bit lanes, one pixel per lane. Returns how many pixels it did
// (a multiple of 4).
inline int blend_row_of_four(std::uint8_t* p, Rgb c, const std::uint8_t* alphas, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i byte_mask = _mm_set1_epi32(0xFF);
  const __m128i one = _mm_set1_epi32(1);
  const __m128 cb = _mm_set1_ps(static_cast<float>(c.b)), cg = _mm_set1_ps(static_cast<float>(c.g)),
               cr = _mm_set1_ps(static_cast<float>(c.r));
  int done = 0;
  for (; done + 4 <= count; done += 4, p += 16, alphas += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    std::uint32_t four;
    std::memcpy(&four, alphas, 4);
    const __m128i a = _mm_add_epi32(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero), one);
    const __m128i old = _mm_srli_epi32(px, 24);
    // old * a stays below 2^16, so the 16-bit product is the whole product.
    const __m128i next = _mm_sub_epi32(_mm_sub_epi32(_mm_add_epi32(old, a), _mm_srli_epi32(_mm_mullo_epi16(old, a), 8)), one);
    alignas(16) std::int32_t n[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(n), next);
    const __m128 r = _mm_setr_ps(float_reciprocal[static_cast<std::size_t>(n[0] + 1)],
                                 float_reciprocal[static_cast<std::size_t>(n[1] + 1)],
                                 float_reciprocal[static_cast<std::size_t>(n[2] + 1)],
                                 float_reciprocal[static_cast<std::size_t>(n[3] + 1)]);
    const __m128 af = _mm_cvtepi32_ps(a);
    auto channel = [&](int shift, __m128 colour) {
      const __m128i v = _mm_and_si128(_mm_srli_epi32(px, shift), byte_mask);
      const __m128 x = _mm_mul_ps(_mm_sub_ps(colour, _mm_cvtepi32_ps(v)), af);
      return _mm_add_epi32(v, _mm_cvttps_epi32(_mm_mul_ps(x, r)));
    };
    const __m128i out = _mm_or_si128(_mm_or_si128(channel(0, cb), _mm_slli_epi32(channel(8, cg), 8)),
                                     _mm_or_si128(_mm_slli_epi32(channel(16, cr), 16), _mm_slli_epi32(next, 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
  }
  return done;
}
#else
inline int blend_row_of_four(std::uint8_t*, Rgb, const std::uint8_t*, int) { return 0; }
struct NoLanes {};
inline NoLanes colour_lanes(Rgb) { return {}; }

inline void blend(std::uint8_t* p, Rgb c, NoLanes, int alpha) {
  if (blend_shortcut(p, c, alpha)) return;
  const int old = p[3];
  const int a = alpha + 1;
  const int next = old + a - ((old * a) >> 8) - 1;
  const std::uint64_t m = reciprocal[static_cast<std::size_t>(next + 1)];
  p[0] = static_cast<std::uint8_t>(p[0] + divide_by((c.b - p[0]) * a, m));
  p[1] = static_cast<std::uint8_t>(p[1] + divide_by((c.g - p[1]) * a, m));
  p[2] = static_cast<std::uint8_t>(p[2] + divide_by((c.r - p[2]) * a, m));
  p[3] = static_cast<std::uint8_t>(next);
}
#endif

}  // namespace

const std::uint16_t* coverage_table() { return coverage.data(); }
std::uint8_t coverage_alpha(int count) { return alpha_of[static_cast<std::size_t>(std::clamp(count, 0, 16))]; }

Corners screen_corners(const TextLook& look) {
  const std::uint32_t A = look.colour_1, B = look.colour_2;
  const Rgb a = rgb(A), b = rgb(B);
  const std::uint32_t M = packed({a.r + (b.r - a.r) / 2, a.g + (b.g - a.g) / 2, a.b + (b.b - a.b) / 2});
  switch (look.gradient) {
    case 1: return {A, A, B, B};
    case 2: return {B, B, A, A};
    case 3: return {A, B, A, B};
    case 4: return {B, A, B, A};
    case 5: return {A, M, M, B};
    case 6: return {M, A, B, M};
    case 7: return {B, M, M, A};
    case 8: return {M, B, A, M};
    default: return {A, A, A, A};
  }
}

void measure_coverage(const CellBitmap& cell, const TextLook& look, GlyphCoverage& out) {
  const int d = std::max(look.size, 0), e = std::max(look.height, 0);
  out.size = d;
  out.height = e;
  out.smoothing = look.smoothing;
  out.row_drawn.assign(static_cast<std::size_t>(e), 0);
  out.alpha.resize(static_cast<std::size_t>(d) * static_cast<std::size_t>(e));
  if (d == 0 || e == 0) return;
  const std::int64_t step = std::max<std::int64_t>(1, (100 * std::int64_t{e}) / d);
  const int side = cell.side();
  const std::size_t bytes = static_cast<std::size_t>(cell.row_bytes());
  for (int r = 0; r < e; ++r) {
    const std::int64_t sr = ((look.smoothing ? 400 : 100) * std::int64_t{r}) / step;
    // Smoothing reads four rows; a row beyond the cell leaves this one undrawn.
    if (sr + (look.smoothing ? 3 : 0) >= side) continue;
    out.row_drawn[static_cast<std::size_t>(r)] = 1;
    const std::uint8_t* src = cell.row(static_cast<int>(sr));
    std::uint8_t* alphas = out.alpha.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(d);
    if (look.smoothing) {
      // One byte holds the sub-columns of two cell columns.
      for (int col = 0; col < d; col += 2) {
        const std::size_t byte = static_cast<std::size_t>(col) / 2;
        const unsigned sum = byte < bytes ? coverage[src[byte]] + coverage[src[byte + bytes]] +
                                                coverage[src[byte + 2 * bytes]] + coverage[src[byte + 3 * bytes]]
                                          : 0;
        alphas[col] = alpha_of[sum >> 8];
        if (col + 1 < d) alphas[col + 1] = alpha_of[sum & 0xFF];
      }
    } else {
      for (int col = 0; col < d; ++col)
        alphas[col] = col < side && (src[col >> 3] & (0x80u >> (col & 7))) == 0 ? 255 : 0;
    }
  }
}

bool compose_coverage(graphics::PixelBuffer& image, const GlyphCoverage& glyph, const TextLook& look, std::int64_t x,
                      std::int64_t y) {
  const int d = look.size, e = look.height;
  const std::int64_t rot = look.rotation;
  if (d <= 0 || e <= 0 || rot < 0 || rot > 3) return false;
  if (glyph.size != d || glyph.height != e || glyph.smoothing != look.smoothing) return false;
  const bool turned = rot == 1 || rot == 3;
  const std::int64_t w = turned ? e : d, h = turned ? d : e;
  if (x < 0 || y < 0 || x + w > image.width() || y + h > image.height()) return false;

  // The corners of the unrotated cell that land on the screen's corners.
  const Corners s = screen_corners(look);
  Corners c = s;
  if (rot == 1) c = {s.top_right, s.bottom_right, s.top_left, s.bottom_left};
  if (rot == 2) c = {s.bottom_right, s.bottom_left, s.top_right, s.top_left};
  if (rot == 3) c = {s.bottom_left, s.top_left, s.bottom_right, s.top_right};
  const Rgb tl = rgb(c.top_left), tr = rgb(c.top_right), bl = rgb(c.bottom_left), br = rgb(c.bottom_right);

  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(image.stride());
  // The step from one cell column to the next in the image.
  std::ptrdiff_t column_step = 4;
  if (rot == 1) column_step = stride;
  if (rot == 2) column_step = -4;
  if (rot == 3) column_step = -stride;
  std::uint8_t* const base = image.data();
  for (int r = 0; r < e; ++r) {
    if (!glyph.row_drawn[static_cast<std::size_t>(r)]) continue;
    const Rgb left = e > 1 ? between(tl, bl, r, e - 1) : tl;
    const Rgb right = e > 1 ? between(tr, br, r, e - 1) : tr;
    const bool flat = left == right || d == 1;
    const std::uint8_t* alphas = glyph.alpha.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(d);
    // Offsets into the image: the one past the last column is never used.
    std::ptrdiff_t at = 0;
    switch (rot) {
      case 0: at = image.pixel(static_cast<int>(x), static_cast<int>(y) + r) - base; break;
      case 1: at = image.pixel(static_cast<int>(x) + e - 1 - r, static_cast<int>(y)) - base; break;
      case 2: at = image.pixel(static_cast<int>(x) + d - 1, static_cast<int>(y) + e - 1 - r) - base; break;
      default: at = image.pixel(static_cast<int>(x) + r, static_cast<int>(y) + d - 1) - base; break;
    }
    if (look.smoothing) {
      const auto flat_lanes = colour_lanes(left);
      int col = 0;
      // Unrotated, one colour: four pixels at a time.
      if (rot == 0 && flat && look.blend) {
        col = blend_row_of_four(base + at, left, alphas, d);
        at += 4 * col;
      }
      for (; col < d; ++col, at += column_step) {
        const int alpha = alphas[col];
        if (flat) {
          if (look.blend)
            blend(base + at, left, flat_lanes, alpha);
          else
            put(base + at, left, alpha);
          continue;
        }
        const Rgb colour = between(left, right, col, d - 1);
        if (look.blend)
          blend(base + at, colour, colour_lanes(colour), alpha);
        else
          put(base + at, colour, alpha);
      }
    } else {
      for (int col = 0; col < d; ++col, at += column_step) {
        if (alphas[col])
          put(base + at, flat ? left : between(left, right, col, d - 1), 255);
        else if (!look.blend)
          put(base + at, {0, 0, 0}, 255);
      }
    }
  }
  return true;
}

bool compose_glyph(graphics::PixelBuffer& image, const CellBitmap& cell, const TextLook& look, std::int64_t x,
                   std::int64_t y) {
  GlyphCoverage glyph;
  measure_coverage(cell, look, glyph);
  return compose_coverage(image, glyph, look, x, y);
}

}  // namespace kivra::text
