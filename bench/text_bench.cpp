// Text drawing with the system's fonts through FreeType: characters per
// second at sizes 20, 64 and 256, smoothed or not, with the glyph cache warm
// or without one; and a 40-character Japanese dialogue line at size 28,
// smoothed and outlined (a thickened pass, then the plain one), blended
// over a see-through dialogue box, against the 16.67 ms frame budget, with
// the cache warm and cold (and, for comparison, replacing the box's pixels).
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "base/cp932.h"
#include "bench/bench_support.h"
#include "graphics/effects/draw_text.h"
#include "text/fontconfig_fonts.h"
#include "text/freetype_source.h"

using namespace kivra;

namespace {

std::string sjis(const char* utf8) { return cp932::from_utf8(utf8).value_or("?"); }

graphics::LayerRecord layer(int w, int h) {
  graphics::LayerRecord r;
  RecordingReporter quiet;
  graphics::install_image(r, std::move(*graphics::PixelBuffer::allocate(w, h, quiet)));
  return r;
}

}  // namespace

int main() {
  text::FontconfigFonts system;
  std::vector<std::string> problems;
  text::FontList fonts = text::FontList::build(system, text::parse_face_aliases(text::default_face_aliases(), problems));
  if (fonts.empty()) {
    std::printf("NOTE no fonts installed; text benchmarks skipped\n");
    return 0;
  }
  text::TextSystem ts(std::move(fonts), std::make_unique<text::FreetypeSource>());
  const text::FontList& list = ts.fonts();
  std::printf("NOTE font \"%s\"%s\n", cp932::to_utf8_lossy(list[static_cast<std::size_t>(list.default_font())].face).c_str(),
              list.aliases_resolved() ? "" : " (no Japanese font: figures are not comparable)");
  if (std::ifstream load("/proc/loadavg"); load) {
    std::string line;
    std::getline(load, line);
    std::printf("NOTE load average %s\n", line.c_str());
  }

  // Twenty different characters, Japanese and Latin mixed, drawn in turn.
  const std::string chars = sjis("吾輩は猫である。名前はまだ無いKIVRA");
  text::FontSlot& slot = ts.slots().slots[0];
  for (int size : {20, 64, 256})
    for (int smoothing : {1, 0})
      for (bool cached : {true, false}) {
        ts.use_cache(cached);
        slot.size = slot.height = size;
        slot.smoothing = static_cast<std::uint8_t>(smoothing);
        graphics::LayerRecord target = layer(std::min(8192, size * 24), size + 8);
        const double s = bench::seconds_per_call(
            [&] { graphics::draw_text(target, ts, chars, 0, 4, 0); }, size == 256 && !cached ? 0.3 : 0.1, 5);
        const double per_second = static_cast<double>(cp932::char_count(chars)) / s;
        std::printf("BENCH text_chars_per_s_size%d_%s_%s %.0f chars/s\n", size, smoothing ? "smoothed" : "plain",
                    cached ? "cached" : "uncached", per_second);
      }

  // The dialogue line.
  const std::string line = sjis("今日は晴れていたので、少し遠くの公園まで歩いてみることにした。空は青く風も心地");
  slot = text::FontSlot{};
  slot.font = list.default_font();
  slot.size = slot.height = 28;
  slot.blend = 1;
  // A dialogue box: a see-through dark blue panel the text blends over.
  graphics::LayerRecord box = layer(1280, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 1280; ++x) {
      std::uint8_t* p = box.owned_pixels->pixel(x, y);
      p[0] = 80, p[1] = 30, p[2] = 20, p[3] = 176;
    }
  auto outlined = [&] {
    slot.colour_1 = 0x101030;
    graphics::draw_text(box, ts, line, 8, 8, 2);
    slot.colour_1 = 0xFFFFFF;
    graphics::draw_text(box, ts, line, 8, 8, 0);
  };
  ts.use_cache(true);
  const double warm = bench::seconds_per_call(outlined, 0.1, 7);
  const double cold = bench::seconds_per_call([&] {
    ts.cache()->clear();
    outlined();
  }, 0.1, 7);
  std::printf("BENCH text_line40_size28_outlined_warm %.3f ms\n", warm * 1e3);
  std::printf("BENCH text_line40_size28_outlined_cold %.3f ms\n", cold * 1e3);
  std::printf("RATIO text_line_vs_frame_budget %.1f\n", 16.67e-3 / warm);
  slot.blend = 0;
  const double replaced = bench::seconds_per_call(outlined, 0.1, 7);
  std::printf("BENCH text_line40_size28_outlined_warm_replacing %.3f ms\n", replaced * 1e3);
  slot.blend = 1;
  std::printf("RATIO text_line_cold_vs_frame_budget %.1f\n", 16.67e-3 / cold);
  return 0;
}
