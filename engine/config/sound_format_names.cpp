#include "engine/config/sound_format_names.h"

#include <array>
#include <utility>

namespace kivra::config {

std::string_view sound_format_name(std::uint32_t format_mask) {
  // Best first; the report's texts are kept as they are shown, the stray
  // comma of the 22.05 kHz 8-bit one included.
  static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 6> kByQuality{{
      {kWave44M16 | kWave44S16, "44.1kHz(16-bit)"},
      {kWave44M08 | kWave44S08, "44.1kHz(8-bit)"},
      {kWave22M16 | kWave22S16, "22.05kHz(16-bit)"},
      {kWave22M08 | kWave22S08, "22.05kHz,(8-bit)"},
      {kWave11M16 | kWave11S16, "11.025kHz(16-bit)"},
      {kWave11M08 | kWave11S08, "11.025kHz(8-bit)"},
  }};
  for (const auto& [bits, name] : kByQuality)
    if (format_mask & bits) return name;
  return "Disable";
}

}  // namespace kivra::config
