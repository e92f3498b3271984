#pragma once
// The script key that scrambles the four areas of a compiled body: the
// CRC-32 of the key text, most significant byte first. Byte j of an area is
// XORed with key byte j mod 4, counted from the start of each area, so the
// same routine scrambles and unscrambles.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/default_keys.h"

namespace kivra::compiled {

struct ScriptKey {
  std::array<std::uint8_t, 4> bytes{};
  static ScriptKey from_text(std::string_view key_text);
  static ScriptKey from_default_text() { return from_text(kDefaultScriptKeyText); }
  bool operator==(const ScriptKey&) const = default;
};

void scramble(std::span<std::uint8_t> area, const ScriptKey& key);
inline void unscramble(std::span<std::uint8_t> area, const ScriptKey& key) { scramble(area, key); }

}  // namespace kivra::compiled
