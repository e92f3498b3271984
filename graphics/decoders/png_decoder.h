#pragma once
// PNG (format code 2) through libpng from memory: every colour type and
// depth ends as 8-bit BGRA (palettes and tRNS expanded, 16-bit cut to 8,
// grey widened, opaque images given alpha 255), interlaced images included.
// A file that breaks off inside the pixel data keeps the rows decoded so
// far; the rest is transparent and the result carries a warning.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/decoders/decoded_image.h"

namespace kivra::decoders {

// The header codes of the PNG reader: 101 and 102 map to messages.
inline constexpr int kPngHeaderUnreadable = 101;  // -> 100200
inline constexpr int kPngTooLarge = 102;          // -> 100091

DecodedImage decode_png(std::span<const std::uint8_t> bytes, std::string_view name,
                        std::vector<std::uint8_t> recycled = {});

}  // namespace kivra::decoders
