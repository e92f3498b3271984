#pragma once
// What frame-archive tests build archives from and compare frames with: a
// deterministic BGRA picture whose alpha varies, and libjpeg-turbo's own
// decode of a stream (BGRA for colour, the grey samples for alpha).
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <vector>

#include <jpeglib.h>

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
  jpeg_decompress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, jpeg.data(), jpeg.size());
  jpeg_read_header(&c, TRUE);
  c.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  JpegReference r{static_cast<int>(c.output_width), static_cast<int>(c.output_height), c.output_components, {}};
  const std::size_t stride = static_cast<std::size_t>(r.width) * r.components;
  r.samples.resize(stride * r.height);
  while (c.output_scanline < c.output_height) {
    JSAMPROW row = r.samples.data() + c.output_scanline * stride;
    jpeg_read_scanlines(&c, &row, 1);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return r;
}

}  // namespace kivra::testing_frames
