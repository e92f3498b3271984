#include "text/glyph_cache.h"

#include <cstring>

namespace kivra::text {

std::size_t GlyphCache::Hash::operator()(const GlyphKey& k) const {
  std::uint64_t h = static_cast<std::uint64_t>(k.font) * 0x9E3779B97F4A7C15ull;
  h ^= (static_cast<std::uint64_t>(k.pixel_height) << 32) ^ (static_cast<std::uint64_t>(k.side) << 16) ^
       k.character ^ (k.bold ? 1ull << 63 : 0);
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::size_t>(h ^ (h >> 31));
}

bool GlyphCache::fetch(const GlyphKey& key, CellBitmap& cell) const {
  const auto it = map_.find(key);
  if (it == map_.end() || cell.side() != key.side) return false;
  const Glyph& g = it->second;
  const std::size_t row_bytes = static_cast<std::size_t>(cell.row_bytes());
  const int rows = static_cast<int>(g.rows.size() / row_bytes);
  if (rows > 0) std::memcpy(cell.row(g.first_row), g.rows.data(), g.rows.size());
  cell.touch(g.first_row, g.first_row + rows);
  return true;
}

void GlyphCache::keep(const GlyphKey& key, const CellBitmap& cell) {
  const int first = cell.first_touched(), end = cell.end_touched();
  const std::size_t size = end > first ? static_cast<std::size_t>(end - first) * static_cast<std::size_t>(cell.row_bytes()) : 0;
  if (size > limit_) return;
  if (bytes_ + size > limit_) clear();
  Glyph g;
  g.first_row = first;
  if (size) g.rows.assign(cell.row(first), cell.row(first) + size);
  bytes_ += size;
  map_[key] = std::move(g);
}

void GlyphCache::clear() {
  map_.clear();
  bytes_ = 0;
}

}  // namespace kivra::text
