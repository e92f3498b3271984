#pragma once
// Vector kernels shared by the SSE2 and AVX2 tiers. Include only from a tier
// unit, after defining its vector struct V (see row_sse2.cpp); everything
// here has internal linkage, so code built for one instruction set never
// stands in for another's at link time.
//
// Bytes are widened to 16-bit lanes: the even bytes of each pixel (blue,
// red) and the odd ones (green, alpha) apart, split by plain masks and
// shifts. A weighted blend d + (((x - d) * w) >> 8), 0 <= w <= 256, is not
// computed as a 16-bit result but as a byte step added to the target byte:
//   floor((x - d) * w / 256) mod 256 == high byte of low16((x - d) * w)
// (the product lies in -65280..65280 and 65536 is a multiple of 256), and
// the wrapped byte sum d + step is the result, which lies in 0..255. So one
// low multiply per half does the weighing, for every w up to 256, and the
// steps of both halves are joined by one shift and one byte blend.
// For normal mode the steps come from whole 16-bit lanes: with
// x = s - d taken over a lane (low byte plus 256 times high byte),
// high byte(low16(x * w)) == even step + low byte(odd product) (mod 256),
// so the odd product, which is needed anyway, gives the even step back and
// the even bytes need no masks at all.
// The products of the modes use
//   trunc(x / 255) == (x + 1 + (x >> 8)) >> 8                for 0 <= x <= 65025.
// The masked alpha family keeps 16-bit results: its weights reach 65536.
// Modes whose tables hold divisions or square roots (divide, colour dodge,
// colour burn, soft light, vivid light) stay on the scalar routines.
#include <cstddef>
#include <cstdint>
#include <cstring>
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

  // Family A as 16-bit results, where the step form does not serve: full
  // opacity, and add and difference, whose weighted forms differ.
  template <int M, bool Full>
  static R opaque(R d, R s, R o) {
    const R x = f<M>(d, s);
    if constexpr (Full) return x;
    else if constexpr (M == blend_add)
      return V::min(V::add(d, V::srl8(V::mul(s, o))), V::set1(255));
    else {
      static_assert(M == blend_difference);
      // Rounds toward zero: the weighted distance is taken unsigned.
      const R up = V::srl8(V::mul(V::max(V::sub(x, d), V::zero()), o));
      const R down = V::srl8(V::mul(V::max(V::sub(d, x), V::zero()), o));
      return V::sub(V::add(d, up), down);
    }
  }

  // d + (((x - d) * w) >> 8) as a 16-bit result, 0 <= w <= 256: the floor
  // division is the high half of ((x - d) << 7) * (2 * w), whose factors
  // both fit signed 16-bit lanes.
  static R mix16(R d, R x, R w) {
    return V::add(d, V::mulhi(V::sll7(V::sub(x, d)), V::add(w, w)));
  }

  // The byte step of d towards x with weight w in 0..256: its high byte.
  static R step(R d, R x, R w) { return V::mul(V::sub(x, d), w); }

  // The four bytes (Colour: the colour bytes, alpha unchanged) of d8 moved
  // by the steps of mode M with weight w (the same on both halves of a pixel).
  template <int M, bool Colour>
  static R weigh(R d8, R s8, R w) {
    if constexpr (M == blend_normal) {
      const R whole = V::mul(V::sub(s8, d8), w);
      const R odd = V::mul(V::sub(V::odd(s8), V::odd(d8)), w);
      return V::add8(d8, V::template steps_of_lanes<Colour>(whole, odd));
    } else {
      const R de = V::even(d8), dO = V::odd(d8), se = V::even(s8), sO = V::odd(s8);
      return V::add8(d8, V::template join_steps<Colour>(step(de, f<M>(de, se), w),
                                                       step(dO, f<M>(dO, sO), w)));
    }
  }

  // Runs blend(t, s, m), which blends one vector of pixels in place, along a
  // row. The pixels after the last whole vector are blended as one vector on
  // copies, and only the real pixels are written back (each pixel is blended
  // on its own, so the padding changes nothing). Aligning the stores by the
  // same means at the row's start costs more than the split stores it saves.
  template <bool Masked, class Blend>
  static void over_row(std::uint8_t* target, const std::uint8_t* source, const std::uint8_t* mask,
                       int pixels, const Blend& blend) {
    int p = 0;
    for (; p + V::pixels <= pixels; p += V::pixels)
      blend(target + 4 * p, source + 4 * p, Masked ? mask + 4 * p : nullptr);
    if (p < pixels)
      on_copies<Masked>(target + 4 * p, source + 4 * p, Masked ? mask + 4 * p : nullptr,
                        pixels - p, blend);
  }

  // Kept out of line, so the row's own frame stays small.
  template <bool Masked, class Blend>
  [[gnu::noinline]] static void on_copies(std::uint8_t* target, const std::uint8_t* source, const std::uint8_t* mask,
                        int count, const Blend& blend) {
    const auto bytes = static_cast<std::size_t>(count) * 4;
    alignas(32) std::uint8_t t[4 * V::pixels] = {}, s[4 * V::pixels] = {}, m[4 * V::pixels] = {};
    std::memcpy(t, target, bytes);
    std::memcpy(s, source, bytes);
    if constexpr (Masked) std::memcpy(m, mask, bytes);
    blend(t, s, m);
    std::memcpy(target, t, bytes);
  }

  template <int M, bool Full>
  static void opaque_row(std::uint8_t* target, const std::uint8_t* source, int o, int pixels) {
    const R ov = V::set1(o);
    over_row<false>(target, source, nullptr, pixels,
                    [=](std::uint8_t* t, const std::uint8_t* s, const std::uint8_t*) {
      const R s8 = V::load(s);
      if constexpr (M == blend_normal && Full) {
        V::store(t, s8);
      } else if constexpr (Full || M == blend_add || M == blend_difference) {
        const R d8 = V::load(t);
        const R de = V::even(d8), dO = V::odd(d8), se = V::even(s8), sO = V::odd(s8);
        V::store(t, V::join(opaque<M, Full>(de, se, ov), opaque<M, Full>(dO, sO, ov)));
      } else {
        V::store(t, weigh<M, false>(V::load(t), s8, ov));
      }
    });
  }

  // The weight of each pixel on both halves of its 32 bits, from its alpha
  // a: a + 1 at full opacity, (o * a + o) >> 8 below; 0 for a = 0 either way.
  template <bool Full>
  static R alpha_weight(R s8, R ov) {
    const R a = V::alpha_words(s8);
    if constexpr (Full) return V::sub(a, V::cmplt(V::zero(), a));
    else return V::srl8(V::add(V::mul(ov, a), ov));
  }

  // Blocks of this many vectors are tested for being wholly transparent as
  // one, and skipped. Every other vector is blended without a branch: a
  // test per vector is a branch the processor mispredicts wherever alphas
  // vary, which stalls the stream of loads from memory, while the
  // transparent areas worth skipping (around sprites and glyphs) span whole
  // blocks. Opaque pixels need no test: weight 256 gives the source colour.
  static constexpr int block_vectors = 4;

  template <int M, bool Full>
  static void alpha_row(std::uint8_t* target, const std::uint8_t* source, int o, int pixels) {
    const R ov = V::set1(o);
    auto blend_loaded = [=](std::uint8_t* t, R s8) {
      V::store(t, weigh<M, true>(V::load(t), s8, alpha_weight<Full>(s8, ov)));
    };
    constexpr int block = block_vectors * V::pixels;
    int p = 0;
    for (; p + block <= pixels; p += block) {
      std::uint8_t* t = target + 4 * p;
      const std::uint8_t* s = source + 4 * p;
      R s8[block_vectors];
      for (int v = 0; v < block_vectors; ++v) s8[v] = V::load(s + 4 * V::pixels * v);
      // The rest of the block is looked at only when its first vector is
      // transparent, so blocks with visible pixels cost a single test.
      if (V::alpha_none(s8[0])) {
        R rest = s8[1];
        for (int v = 2; v < block_vectors; ++v) rest = V::or_(rest, s8[v]);
        if (V::alpha_none(rest)) continue;
      }
      for (int v = 0; v < block_vectors; ++v) blend_loaded(t + 4 * V::pixels * v, s8[v]);
    }
    over_row<false>(target + 4 * p, source + 4 * p, nullptr, pixels - p,
                    [=](std::uint8_t* t, const std::uint8_t* s, const std::uint8_t*) {
                      blend_loaded(t, V::load(s));
                    });
  }

  template <int M>
  static void masked_row(std::uint8_t* target, const std::uint8_t* source,
                         const std::uint8_t* mask, const std::int32_t* weights, int pixels) {
    over_row<true>(target, source, mask, pixels,
                   [weights](std::uint8_t* t, const std::uint8_t* s, const std::uint8_t* m) {
      // One 32-bit weight per pixel; a weight of 1 or less leaves the pixel.
      const R w = V::mask_weights(weights, m);
      if constexpr (V::weights_by_gather) {
        // Beside a gather the 16-bit results run faster than the byte steps
        // (measured): the gather takes the pipes the step join needs.
        const R s8 = V::load(s), d8 = V::load(t);
        const R de = V::even(d8), dO = V::odd(d8), se = V::even(s8), sO = V::odd(s8);
        V::store(t, V::join(mix16(de, f<M>(de, se), V::spread_even(w)), mix16(dO, f<M>(dO, sO), w)));
      } else {
        V::store(t, weigh<M, true>(V::load(t), V::load(s), V::spread_even(w)));
      }
    });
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
    over_row<true>(target, source, mask, pixels,
                   [weights](std::uint8_t* t, const std::uint8_t* s, const std::uint8_t* m) {
      const R w = V::mask_weights(weights, m);
      const R s8 = V::load(s);
      const R d8 = V::load(t);
      // The pixel's alpha on all its lanes (the weight is 0 on the alpha lane).
      const R a = V::spread_even(V::alpha32(s8));
      V::store(t, V::join(masked_alpha<M>(V::even(d8), V::even(s8), a, V::spread_even(w)),
                          masked_alpha<M>(V::odd(d8), V::odd(s8), a, w)));
    });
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
