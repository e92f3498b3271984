/*
 * Computes a 32-bit MurmurHash2 and a table-driven CRC-32 over raw bytes. Both read byte by byte,
 * so results depend on neither alignment nor the machine's byte order.
 */
#include "base/hashes.h"

#include <array>

namespace kivra {

std::uint32_t murmur2(const void* data, std::size_t len, std::uint32_t seed) {
  constexpr std::uint32_t m = 0x5bd1e995;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t h = seed ^ static_cast<std::uint32_t>(len);
  while (len >= 4) {
    std::uint32_t k = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                      std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
    p += 4;
    len -= 4;
  }
  // The 1 to 3 tail bytes are merged first and multiplied once; with no tail this step is skipped.
  // Empty input with seed 0 hashes to 0.
  switch (len) {
    case 3: h ^= std::uint32_t(p[2]) << 16; [[fallthrough]];
    case 2: h ^= std::uint32_t(p[1]) << 8; [[fallthrough]];
    case 1: h ^= std::uint32_t(p[0]); h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

namespace {
constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // Works from the low bit up: entry 128 shifts down to 1 in seven steps, and the eighth makes
    // it 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr auto kCrcTable = make_crc_table();
}  // namespace

std::uint32_t crc32(const void* data, std::size_t len, std::uint32_t crc) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Inverting on entry and exit lets a previous result be passed as crc to continue over the next
  // block; zero length returns crc unchanged.
  crc = ~crc;
  for (std::size_t i = 0; i < len; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace kivra
