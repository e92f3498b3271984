#include "sound/laws.h"

#include <algorithm>
#include <cmath>

namespace kivra::sound {

std::int32_t volume_mb(std::int64_t volume) {
  if (volume <= 0) return -10000;
  const double mb = 4000.0 * std::log10(static_cast<double>(volume) / 256.0);
  return static_cast<std::int32_t>(std::clamp(mb, -10000.0, 0.0));
}

std::int32_t pan_mb(std::int64_t pan) {
  if (pan < 0 || pan > 512) pan = 256;
  const std::int64_t c = pan <= 256 ? pan : 512 - pan;
  const std::int32_t a = volume_mb(c);
  return pan <= 256 ? a : -a;
}

std::uint32_t speed_frequency(std::int64_t speed, std::uint32_t rate) {
  if (speed < 0 || speed > 512) speed = 256;
  const std::int64_t r = rate;
  return static_cast<std::uint32_t>(r + (speed - 256) * (r / 2) / 256);
}

}  // namespace kivra::sound
