#pragma once
// Small Ogg Theora movies made with libtheora's encoder for tests, fuzz
// seeds and benchmarks: each frame shows its index as a block barcode
// (one grey-level stripe per bit, white for 1), with a mid-grey band below
// and a red frame area outside the picture region, so a reader that crops,
// flips or picks the wrong frame is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivra::movie_fixtures {

struct TheoraMovie {
  int width = 66, height = 50;  // the picture region
  int pic_x = 4, pic_y = 6;     // its place in the encoded frame
  int frames = 45;
  int fps = 30;
  int keyframe_every = 8;
  int quality = 48;             // 0..63
};

inline constexpr int barcode_bits = 8;

std::vector<std::uint8_t> make_theora_movie(const TheoraMovie& movie);

// The frame index a BGRA picture (top row first) shows, or -1 when it is
// not one of these frames the right way up.
int read_barcode(const std::uint8_t* bgra, std::size_t stride, int width, int height);

}  // namespace kivra::movie_fixtures
