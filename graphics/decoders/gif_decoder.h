#pragma once
// GIF (format code 4): the first image of the file, drawn at its place on the
// logical screen; later images are skipped unread. Screen pixels the first
// image does not cover or its data never reaches, and its transparent index,
// are transparent (with the alpha flag set so they show through). Every
// read is bounded; once the first image has been read, the end of the data
// counts as the trailer.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/decoders/decoded_image.h"

namespace kivra::decoders {

DecodedImage decode_gif(std::span<const std::uint8_t> bytes, std::string_view name,
                        std::vector<std::uint8_t> recycled = {});

}  // namespace kivra::decoders
