#pragma once
// What frame-archive tests build archives from and compare frames with: a
// deterministic BGRA picture whose alpha varies, and libjpeg-turbo's own
// decode of a stream (BGRA for colour, the grey samples for alpha).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/libjpeg_reference.h"

namespace kivra::testing_frames {

inline std::vector<std::uint8_t> frame_picture(int width, int height, int seed) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* q = &p[(static_cast<std::size_t>(y) * width + x) * 4];
      q[0] = static_cast<std::uint8_t>(x * 40 + seed * 17);
      q[1] = static_cast<std::uint8_t>(y * 50 + seed * 29);
      q[2] = static_cast<std::uint8_t>((x + y) * 30 + seed);
      q[3] = static_cast<std::uint8_t>((x * 70 + y * 20 + seed * 5) & 0xFF);
    }
  return p;
}

struct JpegReference {
  int width = 0, height = 0, components = 0;
  std::vector<std::uint8_t> samples;
};

inline JpegReference jpeg_reference(const std::vector<std::uint8_t>& jpeg, bool grey) {
  JpegReference r;
  const kivra::test::JpegSize size = kivra::test::libjpeg_decode(jpeg, grey, r.samples);
  r.width = size.width;
  r.height = size.height;
  r.components = size.components;
  return r;
}

}  // namespace kivra::testing_frames
