/*
 * Builds the name-length permutation by swapping entries of an identity table, then derives its
 * inverse so that encoding undoes decoding.
 */
#include "resources/pack_settings.h"

#include "base/default_keys.h"
#include "base/pack_defaults.h"

namespace kivra {

PackSettings PackSettings::from(std::uint8_t mask,
                                std::span<const std::pair<std::uint8_t, std::uint8_t>> swaps) {
  PackSettings s;
  s.name_mask = mask;
  for (int i = 0; i < 256; ++i) s.length_table[i] = static_cast<std::uint8_t>(i);
  for (auto [a, b] : swaps) std::swap(s.length_table[a], s.length_table[b]);
  // Swaps keep the table a permutation, so each inverse slot is filled once: length_table[3] = 7
  // gives length_inverse[7] = 3.
  for (int i = 0; i < 256; ++i) s.length_inverse[s.length_table[i]] = static_cast<std::uint8_t>(i);
  return s;
}

PackSettings PackSettings::defaults() {
  return from(kDefaultPackNameMask, kDefaultPackNameSwaps);
}

}  // namespace kivra
