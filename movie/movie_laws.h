#pragma once
// The small rules of movie playback: the volume curve, the file-kind probe,
// the frame index of a layer movie, and how a movie rectangle given in
// game-screen pixels lands in the window's drawing area.
#include <cstdint>
#include <span>

namespace kivra::movie {

// Attenuation in hundredths of a decibel for a volume 0..256: -10000 at 0
// and below, else round(4000 * log10(volume / 256)) limited to -10000..0.
int volume_attenuation(std::int64_t volume);
// The amplitude factor of an attenuation: 10^(attenuation / 2000).
double attenuation_gain(int attenuation);

// What the first bytes of a file say: 0 missing (nothing given), 1 MPEG-1
// program stream, 2 MPEG-2 program stream, 255 anything else.
inline constexpr int kind_missing = 0, kind_mpeg1 = 1, kind_mpeg2 = 2, kind_other = 255;
int file_kind(const std::span<const std::uint8_t>* first_bytes);

// The frame a layer movie shows `elapsed_ms` after its start (30 frames a
// second, computed in 32 bits as the frame step always has).
inline std::uint32_t layer_movie_frame(std::uint32_t elapsed_ms) {
  return static_cast<std::uint32_t>(30u * elapsed_ms) / 1000u;
}

struct MovieRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const MovieRect&, const MovieRect&) = default;
};
// The drawing area inside the window's client area (the letterboxed game).
struct DrawingArea {
  int x = 0, y = 0, width = 0, height = 0;
};
// Game-screen rectangle to client coordinates: position by the floating
// factors drawing / game (1 for a zero game size), truncated; size by
// integer scaling (unscaled for a zero game size).
MovieRect map_to_client(const MovieRect& game_rect, int game_width, int game_height, const DrawingArea& area);

}  // namespace kivra::movie
