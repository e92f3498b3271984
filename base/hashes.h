#pragma once
// The engine's two hashes. MurmurHash2 (32-bit, multiplier 0x5bd1e995,
// shift 24, unsigned tail bytes, initial value the length) names labels,
// tree nodes and pack entries; CRC-32 (IEEE, reflected) derives the script
// key, checks repair blocks and serves a mathematics function.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kivra {

std::uint32_t murmur2(const void* data, std::size_t len, std::uint32_t seed = 0);
inline std::uint32_t murmur2(std::string_view s, std::uint32_t seed = 0) {
  return murmur2(s.data(), s.size(), seed);
}

std::uint32_t crc32(const void* data, std::size_t len, std::uint32_t crc = 0);
inline std::uint32_t crc32(std::string_view s) { return crc32(s.data(), s.size()); }

}  // namespace kivra
