#pragma once
// Pictures as the tests look at them: rows of RGB colours, from BGRA bytes
// (the engine's presented picture) or from a PNG file (a screenshot), read
// with the engine's own decoder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <vector>

#include "engine/screenshot.h"
#include "graphics/decoders/decode_image.h"

namespace kivra::e2e {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::size_t count(Rgb c) const {
    std::size_t n = 0;
    for (const Rgb& p : pixels) n += p == c;
    return n;
  }
};

inline Picture picture_of(std::span<const std::uint8_t> bgra, int w, int h, std::size_t stride) {
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* q = bgra.data() + stride * y + 4 * x;
      p.pixels.push_back({q[2], q[1], q[0]});
    }
  return p;
}

// Empty (0 x 0) when the file is missing or no PNG.
inline Picture read_png(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.empty()) return {};
  auto image = decoders::decode_image(decoders::ImageFormat::png, bytes, file.string());
  if (!image.ok()) return {};
  return picture_of(image.pixels, image.width, image.height, image.stride());
}

// A w x h PNG of one opaque colour, written by the engine's own writer.
inline bool write_solid_png(const std::filesystem::path& file, int w, int h, Rgb c) {
  std::vector<std::uint8_t> bgra;
  for (int i = 0; i < w * h; ++i)
    bgra.insert(bgra.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), 0xFF});
  return engine::write_png_bgra(file, bgra, w, h);
}

}  // namespace kivra::e2e
