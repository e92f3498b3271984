#pragma once
// libjpeg-turbo's own decode of a JPEG stream, the reference that tests
// compare our decoders with and the peer that benchmarks time them against:
// BGRA rows (or the grey samples) into a buffer the caller may reuse, read
// eight rows a call as a plain libjpeg program would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <vector>

#include <jpeglib.h>

namespace kivra::test {

struct JpegSize {
  int width = 0, height = 0, components = 0;
};

inline JpegSize libjpeg_decode(const std::vector<std::uint8_t>& jpeg, bool grey,
                               std::vector<std::uint8_t>& out) {
  jpeg_decompress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, jpeg.data(), jpeg.size());
  jpeg_read_header(&c, TRUE);
  c.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
  jpeg_start_decompress(&c);
  const JpegSize size{static_cast<int>(c.output_width), static_cast<int>(c.output_height),
                      c.output_components};
  const std::size_t stride = static_cast<std::size_t>(size.width) * size.components;
  out.resize(stride * size.height);
  JSAMPROW rows[8];
  while (c.output_scanline < c.output_height) {
    const JDIMENSION y = c.output_scanline, n = std::min<JDIMENSION>(8, c.output_height - y);
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = out.data() + stride * (y + i);
    jpeg_read_scanlines(&c, rows, n);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return size;
}

}  // namespace kivra::test
