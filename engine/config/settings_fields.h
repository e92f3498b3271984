#pragma once
// The 32 little-endian 32-bit integers of kvcfg.dat and kvsfs.dat. A short
// file reads its missing trailing bytes as 0 (a partial last integer keeps
// the bytes it has as its low bytes); bytes past the 128th are not fields.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kivra::config {

inline constexpr std::size_t kSettingsFieldCount = 32;
inline constexpr std::size_t kSettingsFileSize = kSettingsFieldCount * 4;
using SettingsFields = std::array<std::int32_t, kSettingsFieldCount>;

SettingsFields read_settings_fields(std::span<const std::uint8_t> bytes);

// The file bytes with one field replaced: the file is first padded with zeros
// to 128 bytes, and bytes past the 128th are kept as they were.
std::vector<std::uint8_t> with_settings_field(std::span<const std::uint8_t> bytes, std::size_t index,
                                              std::int32_t value);

}  // namespace kivra::config
