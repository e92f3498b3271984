#include "movie/movie_laws.h"

#include <cmath>

namespace kivra::movie {

int volume_attenuation(std::int64_t volume) {
  if (volume <= 0) return -10000;
  const double att = std::round(4000.0 * std::log10(static_cast<double>(volume) / 256.0));
  if (att < -10000) return -10000;
  if (att > 0) return 0;
  return static_cast<int>(att);
}

double attenuation_gain(int attenuation) {
  if (attenuation <= -10000) return 0.0;
  return std::pow(10.0, attenuation / 2000.0);
}

int file_kind(const std::span<const std::uint8_t>* first_bytes) {
  if (!first_bytes) return kind_missing;
  const std::span<const std::uint8_t> b = *first_bytes;
  if (b.size() < 5 || b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA) return kind_other;
  if ((b[4] >> 4) == 0x2) return kind_mpeg1;
  if (b[4] >= 0x40 && b[4] <= 0x7F) return kind_mpeg2;
  return kind_other;
}

MovieRect map_to_client(const MovieRect& g, int game_width, int game_height, const DrawingArea& area) {
  const double fx = game_width > 0 ? double(area.width) / game_width : 1.0;
  const double fy = game_height > 0 ? double(area.height) / game_height : 1.0;
  MovieRect out;
  out.x = static_cast<std::int32_t>(area.x + fx * g.x);
  out.y = static_cast<std::int32_t>(area.y + fy * g.y);
  out.width = game_width > 0 ? static_cast<std::int32_t>(std::int64_t{g.width} * area.width / game_width) : g.width;
  out.height =
      game_height > 0 ? static_cast<std::int32_t>(std::int64_t{g.height} * area.height / game_height) : g.height;
  return out;
}

}  // namespace kivra::movie
