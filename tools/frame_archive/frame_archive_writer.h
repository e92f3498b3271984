#pragma once
// Writes frame archives for games and tests: frames laid out in order after
// the tables, never sharing bytes, every stream scrambled with the mask the
// engine reads with. The JPEG encoders make a frame's colour stream from
// BGRA pixels and its alpha stream from their alpha bytes (one component).
// For damaged test files a field can be overridden or the file cut short.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/frame_archive_defaults.h"

namespace kivra::frame_archive_writer {

using Bytes = std::vector<std::uint8_t>;

struct FrameStreams {
  Bytes colour;  // a JPEG stream, unscrambled
  Bytes alpha;   // empty: the frame has no alpha image
};

struct ArchiveRecipe {
  std::int32_t alpha_kind = 0;
  std::int32_t values[3] = {0, 0, 0};
  std::vector<FrameStreams> frames;
  FrameArchiveMask mask = kDefaultFrameArchiveMask;
};

// Overrides applied after laying out the file.
struct ArchiveDamage {
  struct Field {
    std::size_t at = 0;  // byte offset of a 32-bit field
    std::int32_t value = 0;
  };
  std::vector<Field> fields;
  std::optional<std::size_t> truncate_to;
};

// Byte offsets of the tables' fields, for damage recipes.
std::size_t offset_field(std::size_t frames, std::size_t i);
std::size_t colour_length_field(std::size_t frames, std::size_t i);
std::size_t alpha_length_field(std::size_t frames, std::size_t i);

Bytes write_frame_archive(const ArchiveRecipe& recipe, const ArchiveDamage& damage = {});

// Baseline JPEG of BGRA pixels (rows top first, stride width * 4).
Bytes encode_colour_jpeg(const std::uint8_t* bgra, int width, int height, int quality = 90);
// One-component JPEG of the alpha bytes of BGRA pixels.
Bytes encode_alpha_jpeg(const std::uint8_t* bgra, int width, int height, int quality = 90);

}  // namespace kivra::frame_archive_writer
