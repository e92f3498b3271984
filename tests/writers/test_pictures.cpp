/*
 * Makes BGRA test pictures and turns encoded files back into pixels, so a test can measure how far
 * a writer's output strays from its input. The path is gradient(), then the writer under test,
 * then the decoder for that format, then max_difference(). The decoders bring PNG, JPEG and WebP
 * to one packed BGRA layout and leave ok false when they return early, so ok has to be checked
 * before the pixels are compared. TempFolder and read_file() serve tests that go through the disk.
 */
#include "test_pictures.h"

#include <png.h>
#include <webp/decode.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

namespace kivra::writers::testing {

Picture gradient(std::int32_t w, std::int32_t h, bool has_alpha, std::size_t extra_stride) {
  Picture p;
  p.width = w;
  p.height = h;
  p.has_alpha = has_alpha;
  p.stride = static_cast<std::size_t>(w) * 4 + extra_stride;
  p.bytes.assign(p.stride * static_cast<std::size_t>(h), 0xEE);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t* px = p.at(x, y);
      // Spans the full byte range: with w = 5, x = 0, 2 and 4 give 0, 127 and 255. A width or
      // height of 1 divides by 1 instead of 0.
      px[0] = static_cast<std::uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
      // Runs from 64 to at most 191, because x + y stays below w + h.
      px[2] = static_cast<std::uint8_t>(64 + (x + y) * 128 / (w + h));
      px[3] = has_alpha ? static_cast<std::uint8_t>(255 - x * 255 / (w > 1 ? w - 1 : 1)) : 0;
    }
  return p;
}

Decoded decode_png(const std::vector<std::uint8_t>& file) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return d;
  // Has to be read before format is overwritten below, since the request for BGRA would hide
  // whether the file had alpha.
  d.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  d.width = static_cast<std::int32_t>(image.width);
  d.height = static_cast<std::int32_t>(image.height);
  d.bgra.resize(PNG_IMAGE_SIZE(image));
  d.ok = png_image_finish_read(&image, nullptr, d.bgra.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return d;
}

Decoded decode_jpeg(const std::vector<std::uint8_t>& file) {
  Decoded d;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return d;
  }
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  d.width = static_cast<std::int32_t>(cinfo.output_width);
  d.height = static_cast<std::int32_t>(cinfo.output_height);
  d.bgra.resize(static_cast<std::size_t>(d.width) * 4 * static_cast<std::size_t>(d.height));
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, which both moves this pointer down the buffer
    // and ends the loop.
    JSAMPROW row = d.bgra.data() + static_cast<std::size_t>(cinfo.output_scanline) * d.width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  d.ok = true;
  return d;
}

Decoded decode_webp(const std::vector<std::uint8_t>& file) {
  Decoded d;
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK) return d;
  d.has_alpha = features.has_alpha != 0;
  int w = 0, h = 0;
  std::uint8_t* pixels = WebPDecodeBGRA(file.data(), file.size(), &w, &h);
  if (!pixels) return d;
  d.width = w;
  d.height = h;
  d.bgra.assign(pixels, pixels + static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h));
  // libwebp allocated this buffer, so it is copied first and then released with the library's own
  // function.
  WebPFree(pixels);
  d.ok = true;
  return d;
}

int max_difference(const Picture& p, const Decoded& d, bool with_alpha) {
  int worst = 0;
  for (std::int32_t y = 0; y < p.height; ++y)
    for (std::int32_t x = 0; x < p.width; ++x) {
      // The picture steps by its stride and the decode by its width, so padding bytes are not
      // compared.
      const std::uint8_t* a = p.bytes.data() + p.stride * static_cast<std::size_t>(y) + 4 * x;
      const std::uint8_t* b = d.bgra.data() + (static_cast<std::size_t>(y) * d.width + x) * 4;
      for (int c = 0; c < (with_alpha ? 4 : 3); ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
    }
  return worst;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempFolder::TempFolder() {
  std::random_device rd;
  path = std::filesystem::temp_directory_path() / ("kivra-writers-" + std::to_string(rd()) + "-" +
                                                   std::to_string(rd()));
  std::filesystem::create_directories(path);
}
TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace kivra::writers::testing
