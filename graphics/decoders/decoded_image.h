#pragma once
// The result every image decoder returns: a status (a fatal report by
// message number, a plain message box, or a quiet failure with a log note),
// the picture's size and its BGRA pixels, rows top to bottom without padding
// in a buffer of width * 4 * (height + 1) + 4 bytes (one spare row and four
// spare bytes, all zero). Decoders never report: the loader does, from the
// status. Also the one size rule of every decoder, the buffer sizing, the
// transparent filler and the 1 x 1 placeholder of a failed load.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"

namespace kivra::decoders {

inline constexpr std::int64_t kMaxImageSide = 8192;
// Blue, green, red 128 and alpha 0: what every fully transparent pixel becomes.
inline constexpr std::uint32_t kTransparentFiller = 0x00808080;

struct DecodeStatus {
  enum class Kind : std::uint8_t {
    ok,
    report,  // a fatal error report: number, args, with_position
    box,     // a plain message box with `text`; the engine goes on
    quiet,   // a failure without a message; `text` says why, for the log
  };
  Kind kind = Kind::ok;
  int number = 0;
  bool with_position = true;
  std::vector<ReportArg> args;
  std::string text;

  bool ok() const { return kind == Kind::ok; }
  static DecodeStatus report(int number, std::string_view name, bool with_position = true);
  static DecodeStatus box(std::string_view text);
  static DecodeStatus quiet(std::string_view why);
};

// The report request a `report` status stands for (fatal), else nothing.
std::optional<ReportRequest> as_report(const DecodeStatus& status);

struct DecodedImage {
  DecodeStatus status;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
  bool has_alpha = false;
  std::uint8_t image_kind = 0;  // 2 only for an E-mote image (set by the E-mote side)
  std::string warning;          // a success that deserves a log line (e.g. a truncated file)

  bool ok() const { return status.ok(); }
  std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
  // The picture area: width * height pixels.
  std::span<std::uint8_t> picture() {
    return {pixels.data(), stride() * static_cast<std::size_t>(height)};
  }
  std::uint8_t* row(std::int32_t y) { return pixels.data() + stride() * static_cast<std::size_t>(y); }
  std::uint32_t pixel(std::int32_t x, std::int32_t y) const;
};

constexpr bool image_size_ok(std::int64_t width, std::int64_t height) {
  return width >= 1 && width <= kMaxImageSide && height >= 1 && height <= kMaxImageSide;
}
constexpr std::size_t pixel_buffer_bytes(std::size_t width, std::size_t height) {
  return width * 4 * (height + 1) + 4;
}

// Applies the size rule (failing `out` with 100091 and the name) and, when
// it holds, sets the size and resizes out.pixels in place. The picture area
// keeps whatever the buffer held (the decoder overwrites it, or clears what it
// does not reach); the spare bytes are zeroed.
bool begin_picture(DecodedImage& out, std::int64_t width, std::int64_t height,
                   std::string_view name);
// Sets width/height without the size rule (for callers that checked it).
void size_picture(DecodedImage& out, std::int32_t width, std::int32_t height);

// Every pixel whose alpha byte is 0 becomes the transparent filler.
void normalise_transparent(std::span<std::uint8_t> bgra);

// Marks `out` failed: size 0 x 0, the buffer kept for reuse.
void mark_failed(DecodedImage& out, DecodeStatus status);
// mark_failed, then hands `out` on: `return fail(out, ...);`.
DecodedImage fail(DecodedImage& out, DecodeStatus status);

// The image a failed or missing load shows: 1 x 1, the filler, no alpha flag.
DecodedImage placeholder_image(std::vector<std::uint8_t> recycled = {});

}  // namespace kivra::decoders
