/*
 * Builds the results and statuses that the decoders share, and keeps the rules for their pixel
 * buffer. A decoder normally moves a recycled buffer into a DecodedImage, sizes it with
 * begin_picture or size_picture, and fills the picture area. On trouble it goes through fail,
 * which drops the size but keeps the buffer.
 */
#include "graphics/decoders/decoded_image.h"

#include <array>
#include <bit>
#include <cstring>

#include "graphics/decoders/messages.h"

namespace kivra::decoders {

namespace {
constexpr std::uint8_t kFillerBytes[4] = {0x80, 0x80, 0x80, 0x00};
// The same four bytes as one word; bit_cast keeps their memory order, so storing the word writes
// 80 80 80 00.
constexpr std::uint32_t kFillerWord =
    std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{0x80, 0x80, 0x80, 0x00});
}  // namespace

DecodeStatus DecodeStatus::report(int number, std::string_view name, bool with_position) {
  DecodeStatus s;
  s.kind = Kind::report;
  s.number = number;
  s.with_position = with_position;
  // The status owns a copy of the name, so it may outlive the view passed in.
  s.args.emplace_back(std::string(name));
  return s;
}

DecodeStatus DecodeStatus::box(std::string_view text) {
  DecodeStatus s;
  s.kind = Kind::box;
  s.text = std::string(text);
  return s;
}

DecodeStatus DecodeStatus::quiet(std::string_view why) {
  DecodeStatus s;
  s.kind = Kind::quiet;
  s.text = std::string(why);
  return s;
}

std::optional<ReportRequest> as_report(const DecodeStatus& status) {
  if (status.kind != DecodeStatus::Kind::report) return std::nullopt;
  return ReportRequest{status.number, true, status.with_position, status.args};
}

// Does no range check: x and y must lie inside the picture. Blue ends up in the low byte, so a
// filler pixel reads as 0x00808080.
std::uint32_t DecodedImage::pixel(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* p =
      pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void size_picture(DecodedImage& out, std::int32_t width, std::int32_t height) {
  out.width = width;
  out.height = height;
  std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  out.pixels.resize(pixel_buffer_bytes(w, h));
  // Resizing keeps old bytes, so the spare row and the four bytes after it are cleared each time.
  // A 2 x 2 picture has 28 bytes: 16 of pixels, then 12 zeroed here.
  std::memset(out.pixels.data() + w * 4 * h, 0, w * 4 + 4);
}

bool begin_picture(DecodedImage& out, std::int64_t width, std::int64_t height,
                   std::string_view name) {
  // Tested on the 64-bit values, before the narrowing casts below could turn an oversized number
  // into a plausible one.
  if (!image_size_ok(width, height)) {
    mark_failed(out, DecodeStatus::report(kMsgImageTooLarge, name));
    return false;
  }
  size_picture(out, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  return true;
}

void normalise_transparent(std::span<std::uint8_t> bgra) {
  // Pixels are read as little-endian words so the select compiles to
  // vector blends; the filler's bytes are 80 80 80 00 in memory order.
  std::uint8_t* p = bgra.data();
  std::size_t n = bgra.size() / 4;
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    // The mask picks the alpha byte, which is the top byte of a little-endian word.
    v = (v & 0xFF000000u) ? v : kFillerWord;
    std::memcpy(p, &v, 4);
  }
}

void mark_failed(DecodedImage& out, DecodeStatus status) {
  out.status = std::move(status);
  out.width = 0;
  out.height = 0;
  out.has_alpha = false;
  out.warning.clear();
}

DecodedImage fail(DecodedImage& out, DecodeStatus status) {
  mark_failed(out, std::move(status));
  // `out` is a reference, so without the move the whole pixel buffer would be copied; the caller's
  // object is left moved-from.
  return std::move(out);
}

DecodedImage placeholder_image(std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  out.pixels = std::move(recycled);
  // The status stays ok, so the caller must keep the original failure if it still needs it.
  size_picture(out, 1, 1);
  std::memcpy(out.pixels.data(), kFillerBytes, 4);
  return out;
}

}  // namespace kivra::decoders
