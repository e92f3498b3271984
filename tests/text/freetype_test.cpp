// FreeType glyphs on the fonts this machine has: broad facts only, since
// every font draws differently. Skipped where the Japanese fonts (the IPA
// packages scripts/install-deps installs) are missing.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "tests/text/fake_glyphs.h"
#include "text/fontconfig_fonts.h"
#include "text/freetype_source.h"

namespace kivra::text {
namespace {

struct System {
  FontconfigFonts enumerator;
  std::vector<std::string> problems;
  FontList fonts = FontList::build(enumerator, parse_face_aliases(default_face_aliases(), problems));
  FreetypeSource source;
  GlyphRenderer renderer{source, fonts, nullptr};

  std::int64_t face(const char* utf8) const { return fonts.find(cp932::from_utf8(utf8).value()); }
};

TEST(Freetype, AJapaneseLineDrawsInkInsideItsCells) {
  System s;
  const std::int64_t gothic = s.face("ＭＳ ゴシック");
  if (gothic < 0) GTEST_SKIP() << "no IPA Gothic font installed";
  FontSlot slot;
  slot.font = gothic;
  slot.size = slot.height = 24;
  graphics::LayerRecord layer = testing::layer_of_size(400, 40);
  const std::string line = cp932::from_utf8("日本語とLatin").value();
  std::int64_t x = 8;
  std::vector<std::pair<std::int64_t, int>> cells;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = cp932::char_bytes(line, i);
    const int advance = s.renderer.draw(layer, 0, slot, line.substr(i, n), x, 8, 0);
    EXPECT_GT(advance, 0);
    EXPECT_EQ(advance, n == 2 ? 24 : 12);  // IPA Gothic keeps fixed advances
    cells.emplace_back(x, advance);
    x += advance;
    i += n;
  }
  // Every cell holds ink; nothing lies outside the line's cells.
  for (const auto& [cx, w] : cells) {
    int ink = 0;
    for (int y = 8; y < 32; ++y)
      for (std::int64_t px = cx; px < cx + 24; ++px) ink += layer.owned_pixels->pixel(static_cast<int>(px), y)[3] > 128;
    EXPECT_GT(ink, 10) << "cell at " << cx;
  }
  for (int y = 0; y < 40; ++y) {
    for (int px = 0; px < 400; ++px) {
      if (y >= 8 && y < 32 && px >= 8 && px < x + 24) continue;
      ASSERT_EQ(layer.owned_pixels->pixel(px, y)[3], 0) << px << "," << y;
    }
  }
}

TEST(Freetype, ProportionalFacesMeasureFromTheInk) {
  System s;
  const std::int64_t p = s.face("ＭＳ Ｐゴシック");
  if (p < 0) GTEST_SKIP() << "no IPA P Gothic font installed";
  FontSlot slot;
  slot.font = p;
  slot.size = slot.height = 40;
  const Measure i = s.renderer.render(0, slot, "i");
  const Measure w = s.renderer.render(0, slot, "W");
  const Measure space = s.renderer.render(0, slot, " ");
  EXPECT_GT(i.advance, 0);
  EXPECT_LT(i.advance, w.advance);
  EXPECT_EQ(space.advance, 4);
  EXPECT_GT(w.height, 0);
  EXPECT_LE(w.height, 40);
  // Bold ink reaches further right.
  slot.bold = 1;
  EXPECT_GE(s.renderer.render(0, slot, "W").advance, w.advance);
}

TEST(Freetype, MissingFacesAndFilesDrawNothing) {
  FreetypeSource source;
  CellBitmap cell;
  cell.reset(96);
  const FontEntry gone{"Gone", true, pitch_variable, "/nonexistent/font.ttf", 0};
  source.draw({0, &gone, 80, false}, "A", cell);
  source.draw({0, nullptr, 80, false}, "A", cell);
  EXPECT_FALSE(cell.ink_extent().any);
}

}  // namespace
}  // namespace kivra::text
