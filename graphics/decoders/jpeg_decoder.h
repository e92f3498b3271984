#pragma once
// JPEG (format code 3) through libjpeg from memory: colour and grey pictures
// straight to BGRA (grey gives blue = green = red), four-component (CMYK or
// YCCK) pictures converted to RGB; alpha is always 255 and has_alpha stays 0.
// The size is judged from the header before anything large is allocated,
// the library's memory and the number of progressive scans are bounded, and
// a file that ends early reads as if it ended there.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/decoders/decoded_image.h"

namespace kivra::decoders {

// Working memory libjpeg may take for one picture (coefficient buffers of a
// progressive picture at the size limit fit within it).
inline constexpr long kJpegMemoryLimit = 512L << 20;
// Scans beyond this many end the decode (a progressive file may repeat scans
// endlessly to burn time).
inline constexpr int kJpegScanLimit = 500;

DecodedImage decode_jpeg(std::span<const std::uint8_t> bytes, std::string_view name,
                         std::vector<std::uint8_t> recycled = {});

}  // namespace kivra::decoders
