#pragma once
// The one entry of the image decoders: (format code, file bytes, file name)
// to a DecodedImage, choosing the decoder by the code. Pure: it reads only
// its arguments, reports nothing (the status says what to report) and may run
// on any thread. Fully transparent pixels of a successful result are already
// the filler. A recycled buffer (the layer's old pixels) is resized in place
// and comes back in the result, also on failure.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/decoders/decoded_image.h"
#include "graphics/decoders/image_format.h"
#include "graphics/decoders/kcg_decoder.h"

namespace kivra::decoders {

struct DecodeEnvironment {
  bool webp_supported = true;  // the engine's WebP switch (WebP files and `.kcg` type 3)
  TwoJobRunner run_two_jobs;   // for the two `.kcg` parts; empty: one after the other
};

DecodedImage decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                          std::string_view name, const DecodeEnvironment& env = {},
                          std::vector<std::uint8_t> recycled = {});

// Whether the loader may send a file of this format to decode_image (the
// codes 1-4 and 7-10); the layer side reports any other code itself.
constexpr bool is_image_format(ImageFormat f) {
  auto n = static_cast<std::int32_t>(f);
  return (n >= 1 && n <= 4) || (n >= 7 && n <= 10);
}

}  // namespace kivra::decoders
