#pragma once
// Save images: reading one (checked whole before any block is used) and
// building the image that replaces it once new blocks are written.
//
// Reading checks, in order: the magic (108030 naming the source), the
// version 480 (108040), then the layout: at least 4112 bytes, capacity
// 1024, a count of at most 1024 that equals the blocks the index names,
// each offset in [4112, size) with room for its number and record header,
// the block's own number equal to its index place (a number above 1024
// shows the "DNO" box), its record inside the image and no two blocks
// overlapping (otherwise 900000).
//
// Building keeps the layout of the in-place writes this replaces: with no
// new number already in the image, the old bytes stay as they are and the
// new blocks follow in number order; otherwise the image is rewritten with
// the old blocks in their old order (replaced where a new one has their
// number), then the other new blocks in number order. The result is a whole
// new image, so the caller can swap it in atomically.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "save/prepared_blocks.h"
#include "save/save_fault.h"
#include "save/save_format.h"

namespace kivra::save {

struct ImageIndex {
  std::uint32_t count = 0;
  std::array<std::uint32_t, index_capacity> offsets{};  // by data number - 1; 0 absent
  std::array<std::uint32_t, index_capacity> ends{};     // one past each block's record
  bool has(std::uint32_t number) const { return number >= 1 && number <= index_capacity && offsets[number - 1] != 0; }
};

Failure read_image(std::span<const std::uint8_t> image, std::string_view source_name, ImageIndex& out);

// The record of block `number` (after its data number); the index must be
// the image's and the block present.
std::span<const std::uint8_t> block_record(std::span<const std::uint8_t> image, const ImageIndex& index,
                                           std::uint32_t number);

// The image after writing the prepared blocks into `old` (empty when there
// is no image yet; otherwise read_image gave `old_index`). Fails (102110)
// only when the image would outgrow 32-bit offsets.
Failure build_image(std::span<const std::uint8_t> old, const ImageIndex& old_index, const PreparedBlocks& blocks,
                    std::vector<std::uint8_t>& out);

}  // namespace kivra::save
