#pragma once
// Built-in default of the frame-archive scramble table that the engine and
// our archive writer must agree on. Only a default: the engine's settings
// and the writer's option may replace it.
#include <array>
#include <cstdint>

namespace kivra {

// Byte j of every stored JPEG stream is XORed with entry j mod 16.
using FrameArchiveMask = std::array<std::uint8_t, 16>;

inline constexpr FrameArchiveMask kDefaultFrameArchiveMask{
    0x4B, 0x9E, 0x27, 0xD3, 0x6A, 0x15, 0xC8, 0x71,
    0xE4, 0x3F, 0x82, 0x5D, 0xB6, 0x0C, 0xF9, 0x93,
};

}  // namespace kivra
