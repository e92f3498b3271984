#pragma once
// Game data appended to the program file. The program ends in a 16-byte
// trailer: "KVRS", the u32 offset of the appended block, a u32 0, "KVRS".
// The block at that offset is "KVER", the u32 offset of the pack relative to
// the block, and a u32 that is nonzero for a screen-saver build. Offsets are
// checked against the file before use. bundle_game() writes such a file.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>

namespace kivra::engine {

inline constexpr std::size_t kTrailerSize = 16;
inline constexpr std::size_t kBlockSize = 12;

enum class EmbeddedStatus {
  absent,          // no trailer: a plain program
  present,         // a valid trailer and block
  bad_trailer,     // trailer tags or reserved word wrong
  offset_past_end, // the block does not fit before the trailer
  bad_block_tag,   // no "KVER" at the offset
  pack_past_end,   // the pack offset lies outside the file
};

struct EmbeddedData {
  EmbeddedStatus status = EmbeddedStatus::absent;
  std::uint32_t block_offset = 0;  // `embedded data offset`
  std::uint64_t pack_offset = 0;   // absolute position of the pack in the file
  bool screen_saver = false;
};

// Reads the trailer and block of a file of `size` bytes.
EmbeddedData inspect_embedded_data(std::istream& file, std::uint64_t size);
EmbeddedData inspect_embedded_data(const std::filesystem::path& program);

const char* describe(EmbeddedStatus status);

// Copies `program` to `out` and appends the block, the pack and the trailer.
// Fails (with a message in `error`) when the program carries data already.
bool bundle_game(const std::filesystem::path& program, const std::filesystem::path& pack,
                 const std::filesystem::path& out, bool screen_saver, std::string& error);

}  // namespace kivra::engine
