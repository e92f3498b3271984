#pragma once
// Converts a Y'CbCr picture (video range, BT.601) to BGRA rows, top row
// first, alpha opaque. Chroma planes may be subsampled by a power of two
// in each direction; the region is given in luma coordinates of the planes.
#include <cstddef>
#include <cstdint>

namespace kivra::movie {

struct Plane {
  const std::uint8_t* data = nullptr;
  std::ptrdiff_t stride = 0;  // bytes from one row to the next
};

struct YCbCrPicture {
  Plane y, cb, cr;
  int chroma_shift_x = 1, chroma_shift_y = 1;  // 1: half size (4:2:0), 0: full
};

// Writes w x h pixels starting at luma (x0, y0) to out with out_stride.
void ycbcr_to_bgra(const YCbCrPicture& in, int x0, int y0, int w, int h, std::uint8_t* out,
                   std::size_t out_stride);

}  // namespace kivra::movie
