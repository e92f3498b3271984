/*
 * Decodes a settings file of any length into integers and replaces single ones in the raw bytes,
 * both with the same layout, so a replaced field reads back as written.
 */
#include "engine/config/settings_fields.h"

#include <algorithm>

#include "base/byte_cursor.h"

namespace kivra::config {

SettingsFields read_settings_fields(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, kSettingsFileSize> padded{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), padded.size()), padded.begin());
  ByteCursor cursor(padded);
  SettingsFields fields{};
  for (auto& field : fields) field = cursor.i32();
  return fields;
}

std::vector<std::uint8_t> with_settings_field(std::span<const std::uint8_t> bytes, std::size_t index,
                                              std::int32_t value) {
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  // An index out of range returns the bytes unchanged, without padding.
  if (index >= kSettingsFieldCount) return out;
  if (out.size() < kSettingsFileSize) out.resize(kSettingsFileSize, 0);
  const auto v = static_cast<std::uint32_t>(value);
  // Lowest byte first: value 3 in field 23 puts 3, 0, 0, 0 at bytes 92 to 95.
  for (std::size_t i = 0; i < 4; ++i) out[index * 4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}

}  // namespace kivra::config
