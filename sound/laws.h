#pragma once
// How script values become output settings. Volume v (0..256) is
// 4000 * log10(v / 256) hundredths of a decibel within -10000..0; pan p
// (0..512, 256 centre) attenuates one side by the volume law of its
// distance from the edge (outside 0..512: centre); speed s (0..512, 256
// normal; outside: normal) sets the frequency to
// rate + (s - 256) * (rate / 2) / 256.
#include <cstdint>

namespace kivra::sound {

std::int32_t volume_mb(std::int64_t volume);
std::int32_t pan_mb(std::int64_t pan);  // negative: towards the left
std::uint32_t speed_frequency(std::int64_t speed, std::uint32_t rate);

}  // namespace kivra::sound
