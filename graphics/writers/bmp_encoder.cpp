/*
 * Builds a whole BMP file in one zero-filled buffer, storing header fields at fixed offsets and
 * then copying the rows from last to first.
 */
#include <cstring>

#include "graphics/writers/image_encoders.h"

namespace kivra::writers {
namespace {

// Shifting out the low byte first gives the little-endian order BMP needs on any host.
void put32(std::uint8_t* at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

Encoded encode_bmp(const ImageView& image) {
  Encoded out;
  if (!image.usable()) {
    out.why = "no picture to save";
    return out;
  }
  const std::size_t row_bytes = bmp_row_bytes(image.width);
  const std::size_t data = row_bytes * static_cast<std::size_t>(image.height);
  // The file size field has only 32 bits.
  if (kBmpHeaderBytes + data > 0xFFFFFFFFu) {
    out.why = "picture too large for a BMP file";
    return out;
  }
  // The zero fill also supplies the row padding: three pixels take 9 bytes of a 12-byte row.
  out.bytes.assign(kBmpHeaderBytes + data, 0);
  std::uint8_t* h = out.bytes.data();
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, static_cast<std::uint32_t>(kBmpHeaderBytes + data));
  put32(h + 10, static_cast<std::uint32_t>(kBmpHeaderBytes));
  put32(h + 14, 40);
  put32(h + 18, static_cast<std::uint32_t>(image.width));
  // A positive height declares bottom-up rows, so it has to match the loop below.
  put32(h + 22, static_cast<std::uint32_t>(image.height));
  put16(h + 26, 1);
  put16(h + 28, 24);
  // The rest of the information header stays zero: no compression, no
  // image size, no resolution, no palette counts.
  std::uint8_t* dst = h + kBmpHeaderBytes;
  for (std::int32_t y = image.height - 1; y >= 0; --y, dst += row_bytes) {
    const std::uint8_t* src = image.row(y);
    for (std::int32_t x = 0; x < image.width; ++x) {
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
  return out;
}

}  // namespace kivra::writers
