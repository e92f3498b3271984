#pragma once
// The layout of the engine's own `.kcg` image file, shared by its decoder
// and our writer. All fields are little-endian int32. The picture (BGRA, top
// row first) is cut at a row boundary into two parts stored back to back
// after the 56-byte header; each is stored raw, as a zlib stream, as raw
// (unframed) Snappy, or as a complete WebP picture of its rows. The second
// part decodes to the bytes that follow the first part's decoded bytes.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kivra::decoders::kcg {

inline constexpr std::array<std::uint8_t, 4> kMagic = {'K', 'C', 'G', 0};
inline constexpr std::size_t kHeaderBytes = 56;

inline constexpr std::size_t kOffWidth = 4;
inline constexpr std::size_t kOffHeight = 8;
inline constexpr std::size_t kOffStorage = 16;
inline constexpr std::size_t kOffPart1Decoded = 32;
inline constexpr std::size_t kOffPart1Stored = 36;
inline constexpr std::size_t kOffPart2Decoded = 48;
inline constexpr std::size_t kOffPart2Stored = 52;

enum class Storage : std::int32_t { raw = 0, zlib = 1, snappy = 2, webp = 3 };

}  // namespace kivra::decoders::kcg
