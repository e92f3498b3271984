#pragma once
// Glyphs from the font files through FreeType: a face is asked for its cell
// height (the sum of its Windows ascent and descent, as a positive font
// height asks), drawn in one-bit mode with its baseline at the scaled
// ascent, and emboldened for bold. CP932 characters are converted to
// Unicode here, at the edge.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "text/glyph_source.h"

namespace kivra::text {

class FreetypeSource final : public GlyphSource {
public:
  FreetypeSource();
  ~FreetypeSource() override;
  FreetypeSource(const FreetypeSource&) = delete;
  FreetypeSource& operator=(const FreetypeSource&) = delete;

  // False when FreeType could not start (every glyph then stays white).
  bool ready() const { return library_ != nullptr; }
  void draw(const GlyphFace& face, std::string_view character, CellBitmap& cell) override;

private:
  struct Face;
  Face* open(const FontEntry& entry);
  void* library_ = nullptr;  // FT_Library
  std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces_;
};

// The Unicode code point of one CP932 character, or 0 when it has none.
char32_t unicode_of(std::string_view cp932_character);

}  // namespace kivra::text
