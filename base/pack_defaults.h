#pragma once
// Built-in defaults of the pack-file settings that the engine and our pack
// tools must agree on, beside the swap list of base/default_keys.h. They are
// only defaults: a game's settings and the tools' options may replace them.
#include <cstdint>

namespace kivra {

// Byte XORed into every complemented name byte of a pack entry.
inline constexpr std::uint8_t kDefaultPackNameMask = 0x5A;

// Format number our pack writer puts into new packs.
inline constexpr std::int32_t kDefaultPackVersion = 555;

}  // namespace kivra
