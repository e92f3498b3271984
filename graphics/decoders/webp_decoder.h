#pragma once
// WebP (format code 10) through libwebp: a RIFF/WEBP container decoded
// straight to BGRA. A picture the library cannot decode (cut short, or
// animated) fails the load. `supported` is the engine's WebP switch: off,
// every WebP load is refused with its message.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/decoders/decoded_image.h"

namespace kivra::decoders {

DecodedImage decode_webp(std::span<const std::uint8_t> bytes, std::string_view name,
                         bool supported = true, std::vector<std::uint8_t> recycled = {});

// True when the bytes start with a RIFF header of form "WEBP".
bool is_webp_container(std::span<const std::uint8_t> bytes);

}  // namespace kivra::decoders
