#pragma once
// Glyph sources and font lists for the text tests: patterns whose pixels a
// test can predict, and a small font list with one face of each pitch.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/report.h"
#include "graphics/layers/layer_record.h"
#include "graphics/layers/pixel_buffer.h"
#include "text/glyph_source.h"
#include "text/text_system.h"

namespace kivra::text::testing {

// '#' and every double-byte character: a block of the face's pixel height
// on each side from (0, 0). '.': the pixel (0, 0). 'I': columns 0-3, full
// height. ' ': nothing. 'r': row 0 only, full width. Counts its drawings.
struct PatternSource final : GlyphSource {
  int drawn = 0;
  void draw(const GlyphFace& face, std::string_view ch, CellBitmap& cell) override {
    ++drawn;
    const int n = face.pixel_height;
    auto block = [&](int w, int h) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cell.set_ink(x, y);
    };
    if (ch.size() == 2 || ch == "#") block(n, n);
    if (ch == ".") cell.set_ink(0, 0);
    if (ch == "I") block(4, n);
    if (ch == "r") block(n, 1);
  }
};

// A proportional face, a fixed-pitch face and a face of another pitch.
inline FontList three_fonts() {
  return FontList({{"Prop", true, pitch_variable, "", 0},
                   {"Fixed", false, pitch_fixed, "", 0},
                   {"Other", true, pitch_other, "", 0}});
}

// A layer record with a w x h buffer filled with one BGRA value.
inline graphics::LayerRecord layer_of_size(int w, int h, std::uint32_t fill = 0) {
  graphics::LayerRecord r;
  RecordingReporter quiet;
  auto b = graphics::PixelBuffer::allocate(w, h, quiet);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k) b->pixel(x, y)[k] = static_cast<std::uint8_t>(fill >> (8 * k));
  graphics::install_image(r, std::move(*b));
  return r;
}

// 0xAARRGGBB of a pixel.
inline std::uint32_t argb(const graphics::PixelBuffer& b, int x, int y) {
  const std::uint8_t* p = b.pixel(x, y);
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace kivra::text::testing
