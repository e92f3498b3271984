#pragma once
// The name the environment report gives a sound device: its best format,
// from the device's format bit mask in the standard wave-device layout (one
// bit for mono and one for stereo of each rate and sample width).
#include <cstdint>
#include <string_view>

namespace kivra::config {

// Bits of the wave-device format mask: rate 11.025, 22.05 or 44.1 kHz,
// mono (M) or stereo (S), 8 or 16 bits.
inline constexpr std::uint32_t kWave11M08 = 0x001, kWave11S08 = 0x002, kWave11M16 = 0x004,
                               kWave11S16 = 0x008;
inline constexpr std::uint32_t kWave22M08 = 0x010, kWave22S08 = 0x020, kWave22M16 = 0x040,
                               kWave22S16 = 0x080;
inline constexpr std::uint32_t kWave44M08 = 0x100, kWave44S08 = 0x200, kWave44M16 = 0x400,
                               kWave44S16 = 0x800;

// "44.1kHz(16-bit)" down to "11.025kHz(8-bit)" for the best format present,
// "Disable" for none.
std::string_view sound_format_name(std::uint32_t format_mask);

}  // namespace kivra::config
