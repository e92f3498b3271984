#pragma once
// The 500 memory saves, slots 0-499, each empty or a save image carrying
// data numbers 1-1022, and the combined block that packs all of them.
//
// The combined block is a kind-0 record whose payload is, for each slot in
// order, its raw size, its stored size and (when the raw size is positive)
// its image in zlib form at level 1; the header's stored size is the
// payload's length and its raw size the sum of the raw sizes plus 8 a slot.
// Unpacking checks every slot (sizes, decompression, each image read whole)
// into new buffers before any memory save changes.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "save/save_fault.h"
#include "save/save_format.h"

namespace kivra::save {

using MemoryImages = std::array<std::vector<std::uint8_t>, memory_slot_count>;

class MemorySaves {
public:
  const std::vector<std::uint8_t>& image(int slot) const { return slots_[static_cast<std::size_t>(slot)]; }
  void replace(int slot, std::vector<std::uint8_t> image) { slots_[static_cast<std::size_t>(slot)] = std::move(image); }
  void replace_all(MemoryImages& images) { slots_.swap(images); }
  const MemoryImages& images() const { return slots_; }

private:
  MemoryImages slots_;
};

// The combined record of every memory save.
Failure pack_memory_saves(const MemoryImages& images, std::vector<std::uint8_t>& record);
// Checks a combined record (its header and payload) and unpacks it whole.
Failure unpack_memory_saves(std::span<const std::uint8_t> record, MemoryImages& out);

}  // namespace kivra::save
