/*
 * Derives four key bytes from a CRC-32 and XORs them over a buffer in place, in eight-byte steps
 * with a bytewise tail.
 */
#include "vm/compiled/script_key.h"

#include <cstring>

#include "base/hashes.h"

namespace kivra::compiled {

ScriptKey ScriptKey::from_text(std::string_view key_text) {
  std::uint32_t crc = crc32(key_text);
  ScriptKey k;
  // The shifts are 24, 16, 8 and 0, so a CRC of 0x11223344 gives 11 22 33 44 on any host.
  for (int i = 0; i < 4; ++i) k.bytes[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return k;
}

void scramble(std::span<std::uint8_t> area, const ScriptKey& key) {
  // Eight bytes at a time with the key repeated twice, then the rest.
  std::uint8_t pattern[8];
  for (int i = 0; i < 8; ++i) pattern[i] = key.bytes[i & 3];
  std::uint64_t word_key;
  // Key and data are loaded the same way, so host byte order cancels out, and memcpy allows an
  // unaligned area.
  std::memcpy(&word_key, pattern, 8);
  std::size_t j = 0;
  for (; j + 8 <= area.size(); j += 8) {
    std::uint64_t w;
    std::memcpy(&w, area.data() + j, 8);
    w ^= word_key;
    std::memcpy(area.data() + j, &w, 8);
  }
  // j is a multiple of 8 here, so the key stays in phase: in an 11-byte area, bytes 8 to 10 take
  // key bytes 0 to 2.
  for (; j < area.size(); ++j) area[j] ^= key.bytes[j & 3];
}

}  // namespace kivra::compiled
