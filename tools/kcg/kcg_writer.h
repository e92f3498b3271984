#pragma once
// Writes `.kcg` images byte for byte in the engine's layout (see
// graphics/decoders/kcg_format.h): a picture cut at a split row into two
// parts, each stored raw, as zlib, as raw Snappy or as lossless WebP. Tests
// and fuzz seeds also need damaged files, so a written file can have a
// header field replaced, a part spoiled or its tail cut off.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "graphics/decoders/kcg_format.h"

namespace kivra::kcg_writer {

using decoders::kcg::Storage;

struct KcgWriteOptions {
  Storage storage = Storage::zlib;
  std::optional<std::int32_t> split_row;  // rows of part 1; default ceil(height / 2)
  int zlib_level = 6;
};

// `bgra` holds width * height pixels, top row first; width and height are at
// least 1 (larger sizes than the engine loads are allowed, for tests).
// Throws std::invalid_argument on a size or split that cannot be written,
// std::runtime_error when a compressor fails.
std::vector<std::uint8_t> write_kcg(std::int32_t width, std::int32_t height,
                                    std::span<const std::uint8_t> bgra,
                                    const KcgWriteOptions& options = {});

// Damage applied to a written file, in this order: the stored bytes of one
// part (1 or 2) all set to 0xFF (no zlib, Snappy or WebP stream survives
// that), header fields replaced, then the file cut to a length.
struct KcgDamage {
  std::vector<std::pair<std::size_t, std::int32_t>> fields;  // offset, value
  int spoil_part = 0;
  std::optional<std::size_t> truncate_to;
};
void damage_kcg(std::vector<std::uint8_t>& file, const KcgDamage& damage);

}  // namespace kivra::kcg_writer
