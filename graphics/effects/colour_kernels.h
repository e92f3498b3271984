#pragma once
// Row forms of the colour effects: scalar forms, and SSE2 forms giving the
// same bytes where the processor has them. n pixels, changed in place.
#include <cstddef>
#include <cstdint>

#include "graphics/compositor/row_routines.h"

namespace kivra::graphics::effects_detail {

// Each colour byte c := clamp(c + shift), shift = value - 128.
void brightness_row(std::uint8_t* p, std::size_t n, int shift, RowTier tier = RowTier::sse2);
// Each colour byte c := 255 - c.
void negative_row(std::uint8_t* p, std::size_t n, RowTier tier = RowTier::sse2);

#if defined(KIVRA_X86_SIMD)
void brightness_row_sse2(std::uint8_t* p, std::size_t n, int shift);
void negative_row_sse2(std::uint8_t* p, std::size_t n);
#endif

}  // namespace kivra::graphics::effects_detail
