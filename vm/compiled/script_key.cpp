#include "vm/compiled/script_key.h"

#include "base/hashes.h"

namespace kivra::compiled {

ScriptKey ScriptKey::from_text(std::string_view key_text) {
  std::uint32_t crc = crc32(key_text);
  ScriptKey k;
  for (int i = 0; i < 4; ++i) k.bytes[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return k;
}

void scramble(std::span<std::uint8_t> area, const ScriptKey& key) {
  for (std::size_t j = 0; j < area.size(); ++j) area[j] ^= key.bytes[j & 3];
}

}  // namespace kivra::compiled
