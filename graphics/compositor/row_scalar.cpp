// The scalar tier: the reference arithmetic of the four families, byte by
// byte through the blend tables. The SIMD tiers fall back to these routines
// for the table-driven modes and for the pixels that do not fill a vector.
#include <cstdint>
#include <utility>

#include "graphics/compositor/blend_tables.h"
#include "graphics/compositor/row_routines.h"

namespace kivra::graphics {
namespace {

// The unweighted result for target d and source s, both 0..255. The difference index is shifted by
// 255 to stay in 0..510: s = 0, d = 255 gives 0. The first three modes bypass the mode tables,
// hence M - 3, and those take the source first.
template <int M>
inline int f(const BlendTables& t, int d, int s) {
  if constexpr (M == 0) return s;
  else if constexpr (M == 1) return t.saturating_sum[d + s];
  else if constexpr (M == 2) return t.saturating_difference[s - d + 255];
  else return t.modes[M - 3][s][d];
}

template <int M>
void opaque_full(std::uint8_t* target, const std::uint8_t* source, int, int pixels) {
  const BlendTables& t = blend_tables();
  const int bytes = pixels * 4;
  for (int i = 0; i < bytes; ++i)
    target[i] = static_cast<std::uint8_t>(f<M>(t, target[i], source[i]));
}

template <int M>
void opaque_partial(std::uint8_t* target, const std::uint8_t* source, int o, int pixels) {
  const BlendTables& t = blend_tables();
  const int bytes = pixels * 4;
  for (int i = 0; i < bytes; ++i) {
    const int d = target[i];
    const int s = source[i];
    int r;
    // Weighting the saturated sum would differ: d = 200, s = 100, o = 128 gives 250 here, but 227
    // that way.
    if constexpr (M == blend_add) {
      // Add with opacity adds the weighted source and saturates.
      r = d + ((o * s) >> 8);
      if (r > 255) r = 255;
    } else if constexpr (M == blend_difference) {
      // The shift in the other branch rounds down instead: a distance of -3 at o = 128 gives -1
      // here and -2 there.
      r = d + o * (f<M>(t, d, s) - d) / 256;  // rounds toward zero
    } else {
      r = d + ((o * (f<M>(t, d, s) - d)) >> 8);
    }
    target[i] = static_cast<std::uint8_t>(r);
  }
}

// Needs w in 0..1 << shift: the result then lies between the target and the blended value, so the
// cast loses nothing. The fourth byte, alpha, is not touched.
template <int M>
inline void weigh_colour(const BlendTables& t, std::uint8_t* d, const std::uint8_t* s, int w,
                         int shift) {
  for (int c = 0; c < 3; ++c) {
    const int dc = d[c];
    d[c] = static_cast<std::uint8_t>(dc + (((f<M>(t, dc, s[c]) - dc) * w) >> shift));
  }
}

template <int M, bool Full>
void alpha_source(std::uint8_t* target, const std::uint8_t* source, int o, int pixels) {
  const BlendTables& t = blend_tables();
  for (int p = 0; p < pixels; ++p, target += 4, source += 4) {
    const int a = source[3];
    if (a == 0) continue;  // a transparent pixel leaves the target as it is
    // The added 1 or o lets alpha 255 reach the whole weight: 256 at full opacity, and exactly o
    // below it.
    const int w = Full ? a + 1 : (o * a + o) >> 8;
    weigh_colour<M>(t, target, source, w, 8);
  }
}

template <int M>
void masked(std::uint8_t* target, const std::uint8_t* source, const std::uint8_t* mask,
            const std::int32_t* weights, int pixels) {
  const BlendTables& t = blend_tables();
  for (int p = 0; p < pixels; ++p, target += 4, source += 4, mask += 4) {
    const int w = weights[mask[0]];
    if (w > 1) weigh_colour<M>(t, target, source, w, 8);
  }
}

template <int M>
void masked_alpha(std::uint8_t* target, const std::uint8_t* source, const std::uint8_t* mask,
                  const std::int32_t* weights, int pixels) {
  const BlendTables& t = blend_tables();
  for (int p = 0; p < pixels; ++p, target += 4, source += 4, mask += 4) {
    const int w = weights[mask[0]];
    const int a = source[3];
    // Both factors reach 256, hence the shift by 16: w = 128 with alpha 127 gives 16384, a quarter
    // of the distance.
    if (w > 1 && a != 0) weigh_colour<M>(t, target, source, w * (a + 1), 16);
  }
}

// Both masked slots of a mode get the same routine, because the weights already contain the
// opacity.
template <int... M>
RowRoutines make(std::integer_sequence<int, M...>) {
  RowRoutines r{};
  ((r.opaque[M * 2] = &opaque_partial<M>, r.opaque[M * 2 + 1] = &opaque_full<M>,
    r.alpha[M * 2] = &alpha_source<M, false>, r.alpha[M * 2 + 1] = &alpha_source<M, true>,
    r.masked[M * 2] = &masked<M>, r.masked[M * 2 + 1] = &masked<M>,
    r.masked_alpha[M] = &masked_alpha<M>),
   ...);
  return r;
}

}  // namespace

// Built once, on the first call. The vector tiers start from a copy of this table, so an entry
// they do not replace stays scalar.
const RowRoutines& scalar_row_routines() {
  static const RowRoutines routines = make(std::make_integer_sequence<int, blend_mode_count>{});
  return routines;
}

}  // namespace kivra::graphics
