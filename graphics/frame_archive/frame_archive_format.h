#pragma once
// Layout of a frame archive, shared by the engine's reader and our writer.
// All numbers are 32-bit little-endian signed integers:
//   0   8 bytes, free (written as 0, never read)
//   8   frame count n
//   12  alpha kind: 0 no alpha images; 1 alpha images and the layer has
//       alpha; any other value: alpha images written, the layer has none
//   16, 20, 24  header values 1 to 3 (read back by scripts)
//   28  free
//   32  frame offsets[n] (from the start of the file)
//   32 + 4n  colour stream lengths[n]
//   32 + 8n  alpha stream lengths[n] (0: none)
// The colour stream of frame i (a JPEG) starts at its offset, its alpha
// stream (a one-component JPEG of the same size) right after it. Every
// stream is scrambled on its own: byte j XOR mask[j mod 16].
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/frame_archive_defaults.h"

namespace kivra::frame_archive {

inline constexpr std::size_t kHeaderBytes = 32;
inline constexpr std::size_t kFrameCountAt = 8;
inline constexpr std::size_t kAlphaKindAt = 12;
inline constexpr std::size_t kValuesAt = 16;  // three values
inline constexpr std::size_t kTablesAt = 32;

enum AlphaKind : std::int32_t { alpha_none = 0, alpha_marked = 1 };

// Scrambling and unscrambling are the same operation. Whole 16-byte
// blocks go as two words each (the mask repeats every 16 bytes).
inline void scramble(std::span<std::uint8_t> stream, const FrameArchiveMask& mask) {
  std::uint64_t m[2];
  std::memcpy(m, mask.data(), 16);
  std::size_t j = 0;
  for (; j + 16 <= stream.size(); j += 16) {
    std::uint64_t v[2];
    std::memcpy(v, stream.data() + j, 16);
    v[0] ^= m[0];
    v[1] ^= m[1];
    std::memcpy(stream.data() + j, v, 16);
  }
  for (; j < stream.size(); ++j) stream[j] ^= mask[j % 16];
}

}  // namespace kivra::frame_archive
