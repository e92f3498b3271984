#pragma once
// The SSE2 form of a supersampled target pixel (see resize.cpp for the
// rule). Offsets are bytes: xa, xb within a row, ya, yb of the sample rows'
// starts; every byte it reads (two pixels at each offset, in the row and the
// one below) must lie inside the source's storage.
#include <cstddef>
#include <cstdint>

namespace kivra::graphics::effects_detail {

#if defined(KIVRA_X86_SIMD)
void supersample_pixel_sse2(std::uint8_t* out, const std::uint8_t* src, std::size_t stride, std::size_t xa,
                            unsigned fxa, std::size_t xb, unsigned fxb, std::size_t ya, unsigned fya, std::size_t yb,
                            unsigned fyb);
#endif

}  // namespace kivra::graphics::effects_detail
