/*
 * Decodes a WebP still picture held in memory into BGRA. The container is checked first, then
 * WebPGetInfo supplies the size from which begin_picture prepares the buffer, so no pixel is
 * decoded before the size is accepted.
 */
#include "graphics/decoders/webp_decoder.h"

#include <webp/decode.h>

#include <cstring>

#include "graphics/decoders/messages.h"

namespace kivra::decoders {

bool is_webp_container(std::span<const std::uint8_t> bytes) {
  // The length test has to come first, as the second compare reads up to byte 11. Bytes 4 to 7,
  // the RIFF size, are not looked at.
  return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

DecodedImage decode_webp(std::span<const std::uint8_t> bytes, std::string_view name,
                         bool supported, std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  out.pixels = std::move(recycled);
  if (!supported) return fail(out, DecodeStatus::box(kBoxWebpUnsupported));
  if (!is_webp_container(bytes)) return fail(out, DecodeStatus::box(kBoxFileCheckError));
  int width = 0, height = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height))
    return fail(out, DecodeStatus::quiet("WebP header unreadable"));
  if (!begin_picture(out, width, height, name)) return out;
  out.has_alpha = true;
  if (!WebPDecodeBGRAInto(bytes.data(), bytes.size(), out.pixels.data(), out.picture().size(),
                          static_cast<int>(out.stride())))
    return fail(out, DecodeStatus::quiet("WebP data damaged or not a still picture"));
  normalise_transparent(out.picture());
  return out;
}

}  // namespace kivra::decoders
