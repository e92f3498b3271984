// The AVX2 tier: eight pixels per step. Built with -mavx2; its table is only
// asked for when the processor reports AVX2.
#include <immintrin.h>

#include <cstdint>

namespace kivra::graphics {
namespace {

struct Avx2 {
  using R = __m256i;
  static constexpr int pixels = 8;
  // Whether mask weights are fetched by one gather instruction.
  static constexpr bool weights_by_gather = true;
  static R load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const R*>(p)); }
  static void store(std::uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<R*>(p), v); }
  static R zero() { return _mm256_setzero_si256(); }
  static R set1(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static R add(R a, R b) { return _mm256_add_epi16(a, b); }
  static R sub(R a, R b) { return _mm256_sub_epi16(a, b); }
  static R mul(R a, R b) { return _mm256_mullo_epi16(a, b); }
  static R mulhi_u(R a, R b) { return _mm256_mulhi_epu16(a, b); }
  static R srl8(R a) { return _mm256_srli_epi16(a, 8); }
  static R min(R a, R b) { return _mm256_min_epi16(a, b); }
  static R max(R a, R b) { return _mm256_max_epi16(a, b); }
  static R cmplt(R a, R b) { return _mm256_cmpgt_epi16(b, a); }
  static R cmpeq(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
  static R and_(R a, R b) { return _mm256_and_si256(a, b); }
  static R or_(R a, R b) { return _mm256_or_si256(a, b); }
  static R andnot(R a, R b) { return _mm256_andnot_si256(a, b); }
  static R select(R m, R a, R b) { return _mm256_blendv_epi8(b, a, m); }
  static R mulhi(R a, R b) { return _mm256_mulhi_epi16(a, b); }
  // Bytes 0 and 2, and 1 and 3, of each pixel as 16-bit lanes, and back.
  static R even(R x) { return and_(x, set1(0x00FF)); }
  static R odd(R x) { return srl8(x); }
  static R join(R e, R o) { return _mm256_or_si256(e, _mm256_slli_epi16(o, 8)); }
  // Each pixel's alpha as a 32-bit lane; 32-bit add and unsigned minimum.
  static R alpha32(R x) { return _mm256_srli_epi32(x, 24); }
  static R set1_32(int v) { return _mm256_set1_epi32(v); }
  static R add32(R a, R b) { return _mm256_add_epi32(a, b); }
  static R min32(R a, R b) { return _mm256_min_epu32(a, b); }
  // A 32-bit value below 65536 onto both 16-bit halves of its lane.
  static R spread_even(R w) {
    return _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13,
                                                   0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
  }
  // Each pixel's alpha byte as a 16-bit value on both halves of its lane.
  static R alpha_words(R x) {
    constexpr char z = -128;  // a shuffle index that yields 0
    return _mm256_shuffle_epi8(x, _mm256_setr_epi8(3, z, 3, z, 7, z, 7, z, 11, z, 11, z, 15, z, 15, z,
                                                   3, z, 3, z, 7, z, 7, z, 11, z, 11, z, 15, z, 15, z));
  }
  // Whether no pixel shows (all alphas 0).
  static bool alpha_none(R x) { return _mm256_testz_si256(x, set1_32(static_cast<int>(0xFF000000u))); }
  static R add8(R a, R b) { return _mm256_add_epi8(a, b); }
  // Byte steps from the products of the even and odd halves (their high
  // bytes); Colour leaves 0 on the alpha byte.
  template <bool Colour>
  static R join_steps(R even, R odd) {
    const R odd_bytes = Colour ? set1_32(0x0000FF00) : set1(static_cast<short>(0xFF00));
    return _mm256_blendv_epi8(srl8(even), odd, odd_bytes);
  }
  // Byte steps from the products of whole lanes and of the odd halves: the
  // even step is the whole lane's high byte less the odd product's low byte.
  template <bool Colour>
  static R steps_of_lanes(R whole, R odd) {
    const R sign = Colour ? set1_32(0x0001FF01) : set1(static_cast<short>(0xFF01));
    return _mm256_sign_epi8(_mm256_sub_epi8(srl8(whole), odd), sign);
  }
  static R sll7(R a) { return _mm256_slli_epi16(a, 7); }
  static R mask_weights(const std::int32_t* weights, const std::uint8_t* mask) {
    const R index = _mm256_and_si256(load(mask), _mm256_set1_epi32(0xFF));
    const R w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(weights), index, 4);
    return _mm256_and_si256(w, _mm256_cmpgt_epi32(w, _mm256_set1_epi32(1)));
  }
};

}  // namespace
}  // namespace kivra::graphics

#include "graphics/compositor/row_simd_kernels.h"

namespace kivra::graphics {

const RowRoutines& avx2_row_routines() {
  static const RowRoutines routines =
      make_vector_routines<Avx2>(std::make_integer_sequence<int, blend_mode_count>{});
  return routines;
}

}  // namespace kivra::graphics
