#pragma once
// Pictures for the writer tests and decoders straight from the libraries,
// so a round trip checks our files against what the libraries read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/image_view.h"

namespace kivra::writers::testing {

// BGRA pixels with a row stride of its own (padding filled with 0xEE, so
// a writer that ignores the stride shows in the output).
struct Picture {
  std::int32_t width = 0, height = 0;
  std::size_t stride = 0;
  bool has_alpha = false;
  std::vector<std::uint8_t> bytes;
  ImageView view() const { return {bytes.data(), width, height, stride, has_alpha}; }
  std::uint8_t* at(std::int32_t x, std::int32_t y) {
    return bytes.data() + stride * static_cast<std::size_t>(y) + 4 * static_cast<std::size_t>(x);
  }
};

// A smooth gradient (JPEG-friendly); alpha varies with x when has_alpha.
Picture gradient(std::int32_t w, std::int32_t h, bool has_alpha, std::size_t extra_stride = 8);

struct Decoded {
  bool ok = false;
  std::int32_t width = 0, height = 0;
  bool has_alpha = false;  // the file stores alpha
  std::vector<std::uint8_t> bgra;  // tightly packed
};
Decoded decode_png(const std::vector<std::uint8_t>& file);
Decoded decode_jpeg(const std::vector<std::uint8_t>& file);
Decoded decode_webp(const std::vector<std::uint8_t>& file);

// Largest difference of the blue, green and red bytes (and alpha when
// with_alpha) between a picture and a packed decode of the same size.
int max_difference(const Picture& p, const Decoded& d, bool with_alpha);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// A fresh empty folder under the system's temporary folder, removed at the end.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path path;
};

}  // namespace kivra::writers::testing
