// Random arguments for the effect command's text operation: the font slot,
// every slot setting as the font command may store it (changed by random
// operators, so out-of-range values too), the pen, the spread, the layer's
// size (or no pixels at all) and the text's bytes, drawn through the glyph
// cache or without it. Glyphs come from a source that inks pixels chosen by
// the character's bytes, reaching the cell's last rows and columns.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/report.h"
#include "graphics/effects/draw_text.h"
#include "text/text_commands.h"

namespace {

using namespace kivra;

struct ByteSource final : text::GlyphSource {
  void draw(const text::GlyphFace& face, std::string_view ch, text::CellBitmap& cell) override {
    const int n = face.pixel_height;
    std::uint32_t h = 2166136261u;
    for (char c : ch) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    for (int k = 0; k < 64; ++k) {
      h = h * 1664525u + 1013904223u;
      cell.set_ink(static_cast<int>(h % static_cast<std::uint32_t>(n + 9)) - 4,
                   static_cast<int>((h >> 12) % static_cast<std::uint32_t>(cell.side() + 8)) - 4);
    }
    cell.set_ink(cell.side() - 1, cell.side() - 1);
  }
};

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  std::int64_t i64() {
    std::int64_t v = 0;
    const std::size_t k = n < 8 ? n : 8;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
  std::uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Small values most of the time, any value sometimes.
  std::int64_t setting() {
    const std::uint8_t b = byte();
    return b & 0x80 ? i64() : static_cast<std::int64_t>(b) * 3 - 40;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static text::TextSystem text(text::FontList({{"A", false, text::pitch_variable, "", 0},
                                               {"B", false, text::pitch_fixed, "", 0},
                                               {"C", true, text::pitch_other, "", 0}}),
                               std::make_unique<ByteSource>());
  Reader in{data, size};
  text.use_cache(in.byte() & 1);
  text::FontSlots& slots = text.slots();
  slots.current = in.byte() % text::slot_count;
  text::FontSlot& s = slots.current_slot();
  std::int64_t* fields[] = {&s.font, &s.size, &s.height, &s.bold, &s.colour_1, &s.colour_2, &s.gradient, &s.rotation,
                            &s.blend};
  const std::int64_t limits[] = {2, 256, 256, 1, 0xFFFFFF, 0xFFFFFF, 8, 8, 1};
  for (std::size_t k = 0; k < 9; ++k) {
    const std::uint8_t op = in.byte();
    *fields[k] = op & 8 ? text::font_update(op % 5, *fields[k], in.setting(), limits[k]) : in.setting();
  }
  s.smoothing = in.byte() & 1 ? 1 : in.byte();
  const int w = in.byte() % 200, h = in.byte() % 120;
  const std::int64_t x = in.setting(), y = in.setting(), spread = in.setting() & 0xFF ? in.setting() % 40 : in.i64();
  graphics::LayerRecord layer;
  if (w > 0 && h > 0) {
    RecordingReporter quiet;
    graphics::install_image(layer, std::move(*graphics::PixelBuffer::allocate(w, h, quiet)));
  }
  const std::string_view bytes(reinterpret_cast<const char*>(in.p), in.n);
  graphics::draw_text(layer, text, bytes.substr(0, 16), x, y, spread);
  // Measuring the first character as the text query does.
  const std::string_view first = text::first_character(bytes);
  if (!first.empty()) (void)text.renderer().render(slots.current, s, first);
  s = text::FontSlot{};
  return 0;
}
