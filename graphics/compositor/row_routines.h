#pragma once
// Row routines: one call blends one row of source pixels (BGRA) into one row
// of target pixels with a blend mode, in one of four families:
//   opaque  (A): all four bytes; opacity o in 0..256
//   alpha   (B): colour bytes weighted by the source alpha and o; target
//                alpha kept; a source pixel with alpha 0 leaves the target
//   masked  (C): colour bytes weighted by weights[mask blue byte]; w <= 1
//                leaves the pixel
//   masked alpha (D): as C with the weight times (alpha + 1), >> 16; alpha 0
//                leaves the pixel
// Tables A, B and C are indexed by routine_index(mode, opacity), D by mode.
// Every tier (scalar, SSE2, AVX2) yields the same bytes; the tiers differ
// only in speed. Routines take a pixel count and need no alignment.
#include <optional>
#include <cstdint>

#include "graphics/compositor/blend_modes.h"

namespace kivra::graphics {

using OpacityRowFn = void (*)(std::uint8_t* target, const std::uint8_t* source,
                              int opacity, int pixels);
// weights: 256 entries in 0..256 (see mask_weights.h).
using MaskedRowFn = void (*)(std::uint8_t* target, const std::uint8_t* source,
                             const std::uint8_t* mask, const std::int32_t* weights,
                             int pixels);

struct RowRoutines {
  OpacityRowFn opaque[blend_mode_count * 2];
  OpacityRowFn alpha[blend_mode_count * 2];
  MaskedRowFn masked[blend_mode_count * 2];
  MaskedRowFn masked_alpha[blend_mode_count];
};

// mode * 2 + 1 at full opacity (256), mode * 2 below.
constexpr int routine_index(int mode, int opacity) {
  return mode * 2 + (opacity >= 256 ? 1 : 0);
}

enum class RowTier : int { scalar = 1, sse2 = 2, avx2 = 3 };

const char* row_tier_name(RowTier tier);
bool row_tier_supported(RowTier tier);
// The tier for this processor: SIMD when either settings switch allows it
// (the SSE and SSE2 switches install the same routines), AVX2 over SSE2.
RowTier best_row_tier(bool allow_sse, bool allow_sse2);

// What the processor offers the tiers.
struct ProcessorFeatures {
  bool sse = false;
  bool sse2 = false;
  bool avx2 = false;
};
ProcessorFeatures processor_features();
// The tier start-up chooses: a forced tier when the processor has it (else
// the best it has below it); otherwise SIMD when the processor has SSE and
// the SSE switch allows it, or SSE2 and the SSE2 switch allows it (both
// install the same routines), AVX2 over SSE2; else scalar.
RowTier choose_row_tier(bool allow_sse, bool allow_sse2, ProcessorFeatures features,
                        std::optional<RowTier> forced = std::nullopt);
// The routines of a tier; an unsupported tier gives the scalar routines.
const RowRoutines& row_routines(RowTier tier);

// The tier units' tables (row_routines() is the entry for callers).
const RowRoutines& scalar_row_routines();
const RowRoutines& sse2_row_routines();
const RowRoutines& avx2_row_routines();

}  // namespace kivra::graphics
