#pragma once
// The smooth scaler's row forms: one call fills one target row from the two
// source rows its target row lies between. The scalar form is the reference
// arithmetic; the SSE2 and AVX2 forms give the same bytes faster. All are
// built on every machine that can run them, and smooth_tier() picks one by
// the engine's row tier. The SIMD forms work in two halves (a source row's
// column sums, then two sum rows blended), so that neighbouring target rows
// share the sums of the source rows they both read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/compositor/row_routines.h"

namespace kivra::graphics {

// One target column or row: where its two taps are and how they weigh.
struct SmoothTap {
  bool valid = false;
  std::int32_t first = 0, second = 0;  // source positions (second clamped)
  std::uint16_t weight = 0;            // sharpened fraction 0..255
};

// out: cols pixels; r0, r1: the upper and lower source rows; wy: the row
// tap's weight. An invalid column tap gives a zero pixel. The reference
// form every tier's output is checked against.
void smooth_row_scalar(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
                       const SmoothTap* cols, std::size_t count, std::uint32_t wy);
#if defined(KIVRA_X86_SIMD)
// The SSE2 form in two halves, so a source row's column sums are computed
// once for all the target rows that read it: smooth_columns_sse2 gives each
// column's 16-bit channel sums p0 * (256 - wx) + p1 * wx (never above
// 255 * 256, so no limit applies; zero for an invalid tap), and
// smooth_blend_rows_sse2 gives (top * (256 - wy) >> 16) + (bottom * wy >> 16).
// A column tap prepared for it: byte offsets and the weights of both taps
// as eight 16-bit lanes (256 - wx four times, then wx four times).
struct alignas(16) SmoothColumn {
  std::int16_t weights[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::uint32_t first = 0, second = 0;  // byte offsets in the row
  bool valid = false;
};
std::vector<SmoothColumn> smooth_columns(const std::vector<SmoothTap>& cols);
void smooth_columns_sse2(std::uint16_t* out, const std::uint8_t* row, const SmoothColumn* cols, std::size_t count);
void smooth_blend_rows_sse2(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom,
                            std::size_t count, std::uint32_t wy);

// The AVX2 halves, eight columns a step. Within each whole group of eight
// columns the sums lie in the order 0 1 4 5 2 3 6 7 (what the 256-bit
// unpacks give and the pack in smooth_blend_rows_avx2 undoes); the last
// count % 8 columns follow in order, one SmoothTap each.
struct alignas(32) SmoothGroup {
  // direct: both taps of all eight columns lie in the span pixels from
  // base, which one (span 8) or two (span 16) loads fetch; the taps are
  // then counted from base. Otherwise they are the columns' own pixel
  // indices, -1 for an invalid column (a zero sum).
  std::int32_t first[8] = {}, second[8] = {};
  // wx for each 16-bit lane of the two unpacked halves (columns 0 1 4 5,
  // then 2 3 6 7), four lanes a column.
  std::int16_t weights[2][16] = {};
  std::int32_t base = 0;
  std::int32_t span = 0;  // 8 or 16 when direct, else 0
};
std::vector<SmoothGroup> smooth_groups(const std::vector<SmoothTap>& cols, std::int32_t source_width);
void smooth_columns_avx2(std::uint16_t* out, const std::uint8_t* row, const SmoothGroup* groups,
                         std::size_t group_count, const SmoothTap* tail, std::size_t tail_count);
void smooth_blend_rows_avx2(std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom,
                            std::size_t count, std::uint32_t wy);
#endif

// The tier whose halves smooth_scale runs for a requested tier: the tier
// itself when the processor has it, else the best one below it it has.
RowTier smooth_tier(RowTier tier);

}  // namespace kivra::graphics
