#pragma once
// Windows bitmaps (format code 1): uncompressed bottom-up rows of 1, 4, 8,
// 16 (5-5-5), 24 or 32 bits per pixel. The palette follows the information
// header, wherever its size puts it. A file cut short keeps the rows it has;
// the missing rows are transparent.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/decoders/decoded_image.h"

namespace kivra::decoders {

DecodedImage decode_bmp(std::span<const std::uint8_t> bytes, std::string_view name,
                        std::vector<std::uint8_t> recycled = {});

}  // namespace kivra::decoders
