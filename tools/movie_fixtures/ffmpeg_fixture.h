#pragma once
// Small window-movie files made with FFmpeg's own encoders and muxers for
// tests, fuzz seeds and benchmarks: each frame carries its index as the
// same block barcode as the Theora movies (read back with read_barcode),
// and the sound is a steady tone. MPEG-1 video with MP2 sound in an MPEG
// program stream by default; the muxer and video encoder can be changed to
// make files a player must refuse.
#include <cstdint>
#include <string>
#include <vector>

namespace kivra::movie_fixtures {

struct FfmpegMovie {
  int width = 64, height = 48;
  int frames = 30;
  int fps = 30;
  bool sound = true;
  int tone_hz = 441;
  int tone_level = 8000;          // peak of the tone's samples
  std::string muxer = "mpeg";     // "vob" for MPEG-2
  std::string video_encoder = "mpeg1video";
};

// The file's bytes; throws std::runtime_error when FFmpeg refuses.
std::vector<std::uint8_t> make_ffmpeg_movie(const FfmpegMovie& movie);

}  // namespace kivra::movie_fixtures
