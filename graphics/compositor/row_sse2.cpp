// The SSE2 tier: four pixels per step. Built with -msse2.
#include <emmintrin.h>

#include <cstdint>

namespace kivra::graphics {
namespace {

struct Sse2 {
  using R = __m128i;
  static constexpr int pixels = 4;
  // Whether mask weights are fetched by one gather instruction.
  static constexpr bool weights_by_gather = false;
  static R load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const R*>(p)); }
  static void store(std::uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
  static R zero() { return _mm_setzero_si128(); }
  static R set1(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static R add(R a, R b) { return _mm_add_epi16(a, b); }
  static R sub(R a, R b) { return _mm_sub_epi16(a, b); }
  static R mul(R a, R b) { return _mm_mullo_epi16(a, b); }
  static R mulhi_u(R a, R b) { return _mm_mulhi_epu16(a, b); }
  static R srl8(R a) { return _mm_srli_epi16(a, 8); }
  static R min(R a, R b) { return _mm_min_epi16(a, b); }
  static R max(R a, R b) { return _mm_max_epi16(a, b); }
  static R cmplt(R a, R b) { return _mm_cmplt_epi16(a, b); }
  static R cmpeq(R a, R b) { return _mm_cmpeq_epi16(a, b); }
  static R and_(R a, R b) { return _mm_and_si128(a, b); }
  static R or_(R a, R b) { return _mm_or_si128(a, b); }
  static R andnot(R a, R b) { return _mm_andnot_si128(a, b); }
  static R select(R m, R a, R b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
  static R mulhi(R a, R b) { return _mm_mulhi_epi16(a, b); }
  // Bytes 0 and 2, and 1 and 3, of each pixel as 16-bit lanes, and back.
  static R even(R x) { return and_(x, set1(0x00FF)); }
  static R odd(R x) { return srl8(x); }
  static R join(R e, R o) { return _mm_or_si128(e, _mm_slli_epi16(o, 8)); }
  // Each pixel's alpha as a 32-bit lane; 32-bit add and unsigned minimum
  // (of values below 2^31, so the signed compare serves).
  static R alpha32(R x) { return _mm_srli_epi32(x, 24); }
  static R set1_32(int v) { return _mm_set1_epi32(v); }
  static R add32(R a, R b) { return _mm_add_epi32(a, b); }
  static R min32(R a, R b) {
    const R a_less = _mm_cmplt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(a_less, a), _mm_andnot_si128(a_less, b));
  }
  // A 32-bit value below 65536 onto both 16-bit halves of its lane.
  static R spread_even(R w) { return _mm_or_si128(w, _mm_slli_epi32(w, 16)); }
  // Each pixel's alpha byte as a 16-bit value on both halves of its lane.
  static R alpha_words(R x) { return spread_even(alpha32(x)); }
  // Whether no pixel shows (all alphas 0).
  static bool alpha_none(R x) {
    const R alpha = _mm_and_si128(x, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
  }
  static R add8(R a, R b) { return _mm_add_epi8(a, b); }
  // Byte steps from the products of the even and odd halves (their high
  // bytes); Colour leaves 0 on the alpha byte.
  template <bool Colour>
  static R join_steps(R even, R odd) {
    const R odd_bytes = Colour ? set1_32(0x0000FF00) : set1(static_cast<short>(0xFF00));
    return _mm_or_si128(srl8(even), and_(odd, odd_bytes));
  }
  // Byte steps from the products of whole lanes and of the odd halves: the
  // even step is the whole lane's high byte less the odd product's low byte.
  template <bool Colour>
  static R steps_of_lanes(R whole, R odd) {
    const R even_steps = _mm_sub_epi8(srl8(whole), and_(odd, set1(0x00FF)));
    const R odd_bytes = Colour ? set1_32(0x0000FF00) : set1(static_cast<short>(0xFF00));
    return _mm_or_si128(even_steps, and_(odd, odd_bytes));
  }
  static R sll7(R a) { return _mm_slli_epi16(a, 7); }
  // The weight of each pixel's mask value, 0 where it is 1 or less.
  static R mask_weights(const std::int32_t* weights, const std::uint8_t* mask) {
    const R w = _mm_set_epi32(weights[mask[12]], weights[mask[8]], weights[mask[4]], weights[mask[0]]);
    return _mm_and_si128(w, _mm_cmpgt_epi32(w, _mm_set1_epi32(1)));
  }
};

}  // namespace
}  // namespace kivra::graphics

#include "graphics/compositor/row_simd_kernels.h"

namespace kivra::graphics {

const RowRoutines& sse2_row_routines() {
  static const RowRoutines routines =
      make_vector_routines<Sse2>(std::make_integer_sequence<int, blend_mode_count>{});
  return routines;
}

}  // namespace kivra::graphics
