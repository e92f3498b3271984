#pragma once
// The save data layout, little-endian throughout.
//
// Record: kind (1 byte: 0 one variable, 1 a layer image, 2 a group of
// variables), the byte 1, the variable number (16-bit, kind 0; else 0), the
// stored size and the raw size of the payload (32-bit each), then the stored
// payload. Kind 0 payloads are Snappy, kind 1 zlib, kind 2 a run of kind-0
// records whose stored and raw sizes are both the run's length.
//
// Save image (a file or a memory save): "KVSD", version 480, the block
// count, the index capacity 1024, the index (entry k-1 is the offset of
// block k, 0 when absent), then from offset 4112 the blocks, each its data
// number (32-bit) followed by its record.
//
// The limits below bound every size a save may claim, so a hostile one can
// never make the reader allocate or copy past what its bytes justify.
#include <cstddef>
#include <cstdint>

namespace kivra::save {

inline constexpr std::uint8_t kind_variable = 0, kind_layer = 1, kind_group = 2;
inline constexpr std::size_t record_header_bytes = 12;

inline constexpr char image_magic[4] = {'K', 'V', 'S', 'D'};
inline constexpr std::uint32_t image_version = 480;
inline constexpr std::uint32_t index_capacity = 1024;
inline constexpr std::size_t index_offset = 16;
inline constexpr std::size_t first_block_offset = index_offset + 4 * index_capacity;  // 4112
// A block's data number before its record.
inline constexpr std::size_t block_number_bytes = 4;

// Data numbers: 1..1024 in a file, the combined memory-save block being
// 1024; a memory save carries 1..1022.
inline constexpr std::uint32_t max_data_number = 1024;
inline constexpr std::uint32_t combined_data_number = 1024;
inline constexpr std::uint32_t max_memory_data_number = 1022;
inline constexpr int memory_slot_count = 500;
// The memory-slot argument that packs every memory save into block 1024.
inline constexpr std::int64_t pack_all_memory_saves = 99999;

// Variable payloads: the values take at most 40,000,000 bytes, a text at
// most 4096.
inline constexpr std::uint32_t max_value_bytes = 40000000;
inline constexpr std::uint32_t max_saved_text = 4096;
// Raw form: type, dimension count, up to 8 dimensions, value size, values.
inline constexpr std::size_t max_variable_raw = 4 + 4 + 4 * 8 + 4 + max_value_bytes;

// Layer payloads: the property image, then width x height BGRA pixels.
inline constexpr std::uint32_t property_image_bytes = 1680;
inline constexpr std::size_t property_width_offset = 136, property_height_offset = 140;
inline constexpr std::size_t layer_raw_prefix = 8 + property_image_bytes;

// zlib never expands more than about 1032 to 1: a raw size beyond that of
// the stored bytes cannot be true, whatever the header says.
inline constexpr std::uint64_t zlib_expansion_limit = 1032;
constexpr std::uint64_t zlib_raw_limit(std::uint64_t stored) { return stored * zlib_expansion_limit + 64; }

// Sizes of the combined block's pieces are 32-bit; so are offsets in an image.
inline constexpr std::uint64_t max_image_bytes = 0xFFFFFFFFu;

}  // namespace kivra::save
