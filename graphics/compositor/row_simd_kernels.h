#pragma once
// Vector kernels shared by the SSE2 and AVX2 tiers. Include only from a tier
// unit, after defining its vector struct V (see row_sse2.cpp); everything
// here has internal linkage, so code built for one instruction set never
// stands in for another's at link time.
//
// Bytes are widened to 16-bit lanes: the even bytes of each pixel (blue,
// red) and the odd ones (green, alpha) apart, split and joined again by
// plain masks and shifts (every result lies in 0..255). Two exact identities keep every result
// equal to the scalar reference:
//   ((x - d) * w) >> 8 == high16(((x - d) << 7) * (2 * w))   for 0 <= w <= 256
//     (both factors fit signed 16-bit lanes, so one multiply-high does it);
//   trunc(x / 255) == (x + 1 + (x >> 8)) >> 8                for 0 <= x <= 65025.
// Modes whose tables hold divisions or square roots (divide, colour dodge,
// colour burn, soft light, vivid light) stay on the scalar routines, as do
// the pixels that do not fill a whole vector.
#include <cstdint>
#include <utility>

#include "graphics/compositor/row_routines.h"

namespace kivra::graphics {
namespace {

template <class V>
struct Kernels {
  using R = typename V::R;

  static R mul255(R x) { return V::srl8(V::add(V::add(x, V::set1(1)), V::srl8(x))); }

  static R overlay(R d, R s) {
    const R s2 = V::add(s, s);
    const R low = mul255(V::mul(s2, d));
    const R high = V::add(V::sub(V::add(d, d), V::set1(257)),
                          mul255(V::mul(s2, V::sub(V::set1(256), d))));
    const R mid = V::select(V::cmpeq(d, V::set1(128)), s, high);
    return V::select(V::cmplt(d, V::set1(128)), low, mid);
  }

  template <int M>
  static R f(R d, R s) {
    if constexpr (M == blend_normal) return s;
    else if constexpr (M == blend_add) return V::min(V::add(d, s), V::set1(255));
    else if constexpr (M == blend_subtract) return V::max(V::sub(s, d), V::zero());
    else if constexpr (M == blend_multiply) return mul255(V::mul(s, d));
    else if constexpr (M == blend_screen) return V::sub(V::add(s, d), mul255(V::mul(s, d)));
    else if constexpr (M == blend_lighten) return V::max(s, d);
    else if constexpr (M == blend_darken) return V::min(s, d);
    else if constexpr (M == blend_difference) return V::max(V::sub(s, d), V::sub(d, s));
    else if constexpr (M == blend_exclusion) {
      const R m = mul255(V::mul(s, d));
      return V::sub(V::add(s, d), V::add(m, m));
    } else if constexpr (M == blend_overlay) return overlay(d, s);
    else if constexpr (M == blend_linear_burn)
      return V::max(V::sub(V::add(s, d), V::set1(255)), V::zero());
    else if constexpr (M == blend_hard_light) return overlay(s, d);
    else if constexpr (M == blend_linear_light)
      return V::min(V::max(V::sub(V::add(d, V::add(s, s)), V::set1(256)), V::zero()),
                    V::set1(255));
    else {
      static_assert(M == blend_pin_light);
      const R s2 = V::add(s, s);
      return V::select(V::cmplt(s, V::set1(128)), V::min(d, s2),
                       V::max(d, V::sub(s2, V::set1(255))));
    }
  }

  // d + (((x - d) * w) >> 8), given w2 = 2 * w.
  static R mix2(R d, R x, R w2) { return V::add(d, V::mulhi(V::sll7(V::sub(x, d)), w2)); }
  static R mix(R d, R x, R w) { return mix2(d, x, V::add(w, w)); }

  template <int M, bool Full>
  static R opaque(R d, R s, R o) {
    const R x = f<M>(d, s);
    if constexpr (Full) return x;
    else if constexpr (M == blend_add)
      return V::min(V::add(d, V::srl8(V::mul(s, o))), V::set1(255));
    else if constexpr (M == blend_difference) {
      // Rounds toward zero: the weighted distance is taken unsigned.
      const R up = V::srl8(V::mul(V::max(V::sub(x, d), V::zero()), o));
      const R down = V::srl8(V::mul(V::max(V::sub(d, x), V::zero()), o));
      return V::sub(V::add(d, up), down);
    } else return mix(d, x, o);
  }

  template <int M, bool Full>
  static void opaque_row(std::uint8_t* target, const std::uint8_t* source, int o, int pixels) {
    int p = 0;
    const R ov = V::set1(o);
    for (; p + V::pixels <= pixels; p += V::pixels) {
      const R s8 = V::load(source + 4 * p);
      if constexpr (M == blend_normal && Full) {
        V::store(target + 4 * p, s8);
      } else {
        const R d8 = V::load(target + 4 * p);
        V::store(target + 4 * p, V::join(opaque<M, Full>(V::even(d8), V::even(s8), ov),
                                         opaque<M, Full>(V::odd(d8), V::odd(s8), ov)));
      }
    }
    if (p < pixels)
      scalar_row_routines().opaque[M * 2 + Full](target + 4 * p, source + 4 * p, o, pixels - p);
  }

  // Weights are worked out once per pixel in 32-bit lanes, where they
  // already sit on green (and 0 on alpha, which so keeps the target alpha);
  // one shift copies them onto red.
  template <int M, bool Full>
  static void alpha_row(std::uint8_t* target, const std::uint8_t* source, int o, int pixels) {
    int p = 0;
    const R ov = V::set1(o);
    for (; p + V::pixels <= pixels; p += V::pixels) {
      const R s8 = V::load(source + 4 * p);
      // Runs of wholly transparent pixels (sprite borders) leave the target.
      if (V::alpha_none(s8)) continue;
      const R d8 = V::load(target + 4 * p);
      if constexpr (M == blend_normal && Full) {
        // Wholly opaque runs take the source colour and keep the target alpha.
        if (V::alpha_opaque(s8)) {
          V::store(target + 4 * p, V::keep_alpha(s8, d8));
          continue;
        }
      }
      const R a = V::alpha32(s8);
      const R de = V::even(d8), dO = V::odd(d8), se = V::even(s8), sO = V::odd(s8);
      if constexpr (Full) {
        // w = alpha + 1 (taken twice for the multiply-high), 0 for alpha 0.
        const R a2 = V::add32(a, a);
        const R w2 = V::add32(a2, V::min32(a2, V::set1_32(2)));
        V::store(target + 4 * p, V::join(mix2(de, f<M>(de, se), V::spread_even(w2)),
                                         mix2(dO, f<M>(dO, sO), w2)));
      } else {
        // (o * alpha + o) >> 8 is 0 for alpha 0 and on the alpha lane.
        const R ae = V::spread_even(a);
        V::store(target + 4 * p,
                 V::join(mix(de, f<M>(de, se), V::srl8(V::add(V::mul(ov, ae), ov))),
                         mix(dO, f<M>(dO, sO), V::srl8(V::add(V::mul(ov, a), ov)))));
      }
    }
    if (p < pixels)
      scalar_row_routines().alpha[M * 2 + Full](target + 4 * p, source + 4 * p, o, pixels - p);
  }

  template <int M>
  static void masked_row(std::uint8_t* target, const std::uint8_t* source,
                         const std::uint8_t* mask, const std::int32_t* weights, int pixels) {
    int p = 0;
    for (; p + V::pixels <= pixels; p += V::pixels) {
      // One 32-bit weight per pixel; a weight of 1 or less leaves the pixel.
      const R w = V::mask_weights(weights, mask + 4 * p);
      const R s8 = V::load(source + 4 * p);
      const R d8 = V::load(target + 4 * p);
      const R de = V::even(d8), dO = V::odd(d8), se = V::even(s8), sO = V::odd(s8);
      V::store(target + 4 * p, V::join(mix(de, f<M>(de, se), V::spread_even(w)),
                                       mix(dO, f<M>(dO, sO), w)));
    }
    if (p < pixels)
      scalar_row_routines().masked[M * 2](target + 4 * p, source + 4 * p, mask + 4 * p, weights,
                                          pixels - p);
  }

  // Masked alpha: d + floor((F - d) * w2 / 65536) with w2 = w * (alpha + 1)
  // up to 65536. The product is split by sign into unsigned high halves
  // (floor upward, ceiling downward); w2 = 65536 (a full weight on an
  // opaque pixel) wraps to 0 in 16 bits and is taken as F.
  template <int M>
  static R masked_alpha(R d, R s, R a, R w) {
    w = V::andnot(V::cmpeq(a, V::zero()), w);
    const R full = V::and_(V::cmpeq(w, V::set1(256)), V::cmpeq(a, V::set1(255)));
    const R w2 = V::mul(w, V::add(a, V::set1(1)));
    const R x = f<M>(d, s);
    const R up = V::mulhi_u(V::max(V::sub(x, d), V::zero()), w2);
    const R fall = V::max(V::sub(d, x), V::zero());
    const R rest = V::cmpeq(V::mul(fall, w2), V::zero());  // all ones when exact
    const R down = V::sub(V::add(V::mulhi_u(fall, w2), V::set1(1)), V::and_(rest, V::set1(1)));
    return V::select(full, x, V::sub(V::add(d, up), down));
  }

  template <int M>
  static void masked_alpha_row(std::uint8_t* target, const std::uint8_t* source,
                               const std::uint8_t* mask, const std::int32_t* weights, int pixels) {
    int p = 0;
    for (; p + V::pixels <= pixels; p += V::pixels) {
      const R w = V::mask_weights(weights, mask + 4 * p);
      const R s8 = V::load(source + 4 * p);
      const R d8 = V::load(target + 4 * p);
      // The pixel's alpha on all its lanes (the weight is 0 on the alpha lane).
      const R a = V::spread_even(V::alpha32(s8));
      V::store(target + 4 * p,
               V::join(masked_alpha<M>(V::even(d8), V::even(s8), a, V::spread_even(w)),
                       masked_alpha<M>(V::odd(d8), V::odd(s8), a, w)));
    }
    if (p < pixels)
      scalar_row_routines().masked_alpha[M](target + 4 * p, source + 4 * p, mask + 4 * p, weights,
                                            pixels - p);
  }
};

constexpr bool has_vector_kernel(int mode) {
  return !(mode == blend_divide || mode == blend_colour_dodge || mode == blend_colour_burn ||
           mode == blend_soft_light || mode == blend_vivid_light);
}

template <class V, int M>
void install(RowRoutines& r) {
  if constexpr (has_vector_kernel(M)) {
    r.opaque[M * 2] = &Kernels<V>::template opaque_row<M, false>;
    r.opaque[M * 2 + 1] = &Kernels<V>::template opaque_row<M, true>;
    r.alpha[M * 2] = &Kernels<V>::template alpha_row<M, false>;
    r.alpha[M * 2 + 1] = &Kernels<V>::template alpha_row<M, true>;
    r.masked[M * 2] = &Kernels<V>::template masked_row<M>;
    r.masked[M * 2 + 1] = &Kernels<V>::template masked_row<M>;
    r.masked_alpha[M] = &Kernels<V>::template masked_alpha_row<M>;
  }
}

template <class V, int... M>
RowRoutines make_vector_routines(std::integer_sequence<int, M...>) {
  RowRoutines r = scalar_row_routines();
  (install<V, M>(r), ...);
  return r;
}

}  // namespace
}  // namespace kivra::graphics
