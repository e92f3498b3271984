#pragma once
// The settings a pack reader and a pack writer must share: the name mask and
// the name-length permutation (built from the identity by pairwise swaps).
// The defaults come from base/default_keys.h and base/pack_defaults.h.
#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace kivra {

struct PackSettings {
  std::uint8_t name_mask = 0;
  // Stored length byte -> true name length.
  std::array<std::uint8_t, 256> length_table{};
  // True name length -> stored length byte (the inverse of length_table).
  std::array<std::uint8_t, 256> length_inverse{};

  // Settings from a mask and a swap list applied in order to the identity.
  static PackSettings from(std::uint8_t mask,
                           std::span<const std::pair<std::uint8_t, std::uint8_t>> swaps);
  static PackSettings defaults();

  std::uint8_t decode_length(std::uint8_t stored) const { return length_table[stored]; }
  std::uint8_t encode_length(std::uint8_t length) const { return length_inverse[length]; }
  std::uint8_t decode_name_byte(std::uint8_t stored) const {
    return static_cast<std::uint8_t>(~stored ^ name_mask);
  }
  std::uint8_t encode_name_byte(std::uint8_t plain) const {
    return static_cast<std::uint8_t>(~(plain ^ name_mask));
  }
};

}  // namespace kivra
