#pragma once
// Built-in defaults of the keys and tables that games and our tools must
// agree on. They are only defaults: the engine's settings (and a game's
// override file) may replace each one, and the tools take the same options.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace kivra {

// The text whose CRC-32 is the script key of compiled bodies.
inline constexpr std::string_view kDefaultScriptKeyText = "KIVRA-OPEN-ENGINE";

// Pairwise swaps that turn the identity into the pack-name permutation table.
inline constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 8> kDefaultPackNameSwaps{{
    {0x03, 0xA7}, {0x11, 0x5C}, {0x2E, 0xD1}, {0x40, 0x9B},
    {0x61, 0xF2}, {0x77, 0x18}, {0x8C, 0xE5}, {0xB3, 0x36},
}};

}  // namespace kivra
