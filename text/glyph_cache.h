#pragma once
// Rendered glyph cells kept by everything that changes them (font, cell
// height, weight, cell side, character), so a repeated character costs a
// copy of its rows instead of a rendering. Bounded in bytes: when full it
// starts over.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text/cell_bitmap.h"

namespace kivra::text {

struct GlyphKey {
  std::int64_t font = 0;
  int pixel_height = 0;
  bool bold = false;
  int side = 0;
  std::uint16_t character = 0;  // the byte, or lead << 8 | trail
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

class GlyphCache {
public:
  explicit GlyphCache(std::size_t byte_limit = std::size_t{16} << 20) : limit_(byte_limit) {}

  // Copies a kept glyph into the cell (which must be clear and of the
  // key's side); false when none is kept.
  bool fetch(const GlyphKey& key, CellBitmap& cell) const;
  // Keeps the glyph the cell holds now.
  void keep(const GlyphKey& key, const CellBitmap& cell);
  void clear();
  std::size_t entries() const { return map_.size(); }

private:
  struct Hash {
    std::size_t operator()(const GlyphKey& k) const;
  };
  struct Glyph {
    int first_row = 0;
    std::vector<std::uint8_t> rows;  // the touched rows, row_bytes each
  };
  std::unordered_map<GlyphKey, Glyph, Hash> map_;
  std::size_t bytes_ = 0, limit_;
};

}  // namespace kivra::text
