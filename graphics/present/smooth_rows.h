#pragma once
// The smooth scaler's row forms: one call fills one target row from the two
// source rows its target row lies between. The scalar form is the reference
// arithmetic; the SSE2 form gives the same bytes faster. Both are built on
// every machine that can run them, and smooth_row_form() picks one by the
// engine's row tier (AVX2 has no form of its own and takes SSE2's).
#include <cstddef>
#include <cstdint>

#include "graphics/compositor/row_routines.h"

namespace kivra::graphics {

// One target column or row: where its two taps are and how they weigh.
struct SmoothTap {
  bool valid = false;
  std::int32_t first = 0, second = 0;  // source positions (second clamped)
  std::uint16_t weight = 0;            // sharpened fraction 0..255
};

// out: cols pixels; r0, r1: the upper and lower source rows; wy: the row
// tap's weight. An invalid column tap gives a zero pixel.
using SmoothRowFn = void (*)(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
                             const SmoothTap* cols, std::size_t count, std::uint32_t wy);

void smooth_row_scalar(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
                       const SmoothTap* cols, std::size_t count, std::uint32_t wy);
#if defined(KIVRA_X86_SIMD)
void smooth_row_sse2(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
                     const SmoothTap* cols, std::size_t count, std::uint32_t wy);
#endif

// The form for a tier; a tier the processor lacks gives the scalar form.
SmoothRowFn smooth_row_form(RowTier tier);

}  // namespace kivra::graphics
