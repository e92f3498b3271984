#pragma once
// The four image encoders, each from a picture to the bytes of a whole file
// in memory (the caller writes them out in one step, so a failed encode
// never leaves a partial file):
//   BMP   24-bit, rows bottom to top, each padded to four bytes, alpha dropped;
//   PNG   RGB without alpha, RGBA with it, at compression level 0..9;
//   JPEG  baseline, one pass, quality 1..100, alpha dropped;
//   WebP  lossy at quality 0..100 or lossless at 101, effort 6; without
//         alpha the fourth bytes are ignored, so the file is opaque.
// A failure comes back as an empty byte vector with a reason for the log.
#include <cstdint>
#include <string>
#include <vector>

#include "base/image_view.h"

namespace kivra::writers {

struct Encoded {
  std::vector<std::uint8_t> bytes;  // empty on failure
  std::string why;                  // failure: what went wrong
  bool ok() const { return !bytes.empty(); }
};

// The padded length of one BMP row of `width` pixels.
constexpr std::size_t bmp_row_bytes(std::int32_t width) {
  return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}
inline constexpr std::size_t kBmpHeaderBytes = 54;

// WebP encoder effort (0 fastest .. 6 smallest).
inline constexpr int kWebpMethod = 6;

Encoded encode_bmp(const ImageView& image);
Encoded encode_png(const ImageView& image, int level);
Encoded encode_jpeg(const ImageView& image, int quality);
Encoded encode_webp(const ImageView& image, int quality);

}  // namespace kivra::writers
