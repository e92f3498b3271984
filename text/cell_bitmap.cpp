#include "text/cell_bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kivra::text {

int cell_side(std::int64_t size) {
  const std::int64_t s = std::clamp<std::int64_t>(size, 0, 256);
  return static_cast<int>((4 * s) / 32 * 32 + 64);
}

void CellBitmap::reset(int side) {
  side_ = std::max(8, side / 8 * 8);
  bits_.assign(static_cast<std::size_t>(side_) * static_cast<std::size_t>(row_bytes()), 0xFF);
  first_ = end_ = 0;
}

void CellBitmap::clear() {
  if (end_ > first_)
    std::memset(row(first_), 0xFF, static_cast<std::size_t>(end_ - first_) * static_cast<std::size_t>(row_bytes()));
  first_ = end_ = 0;
}

void CellBitmap::touch(int first, int end) {
  first = std::max(first, 0);
  end = std::min(end, side_);
  if (end <= first) return;
  if (end_ <= first_) {
    first_ = first;
    end_ = end;
    return;
  }
  first_ = std::min(first_, first);
  end_ = std::max(end_, end);
}

InkExtent CellBitmap::ink_extent() const {
  InkExtent out;
  const int bytes = row_bytes();
  for (int y = first_; y < end_; ++y) {
    const std::uint8_t* r = row(y);
    // The rightmost byte with ink decides this row's largest column.
    for (int b = bytes - 1; b >= 0; --b) {
      const unsigned ink = static_cast<std::uint8_t>(~r[b]);
      if (!ink) continue;
      const int column = b * 8 + 7 - std::countr_zero(ink);
      if (!out.any) {
        out.any = true;
        out.top_row = y;
        out.right_column = column;
      } else {
        out.right_column = std::max(out.right_column, column);
      }
      break;
    }
  }
  return out;
}

}  // namespace kivra::text
