#pragma once
// The 1-bit cell a glyph is drawn into: a square of side x side pixels,
// rows of side / 8 bytes, bit 7 the leftmost pixel, 1 white and 0 ink. The
// cell remembers which rows a glyph touched, so clearing it and scanning it
// for ink cost the glyph's rows, not the whole square.
#include <cstdint>
#include <span>
#include <vector>

namespace kivra::text {

// The cell side for a size (limited to 0..256): 4 x size rounded down to a
// multiple of 32, plus 64, so a glyph drawn four times over fits.
int cell_side(std::int64_t size);

// Where the ink of a glyph lies: the largest ink column and the topmost ink
// row, or none.
struct InkExtent {
  bool any = false;
  int right_column = 0;
  int top_row = 0;
};

class CellBitmap {
public:
  // A white cell of this side (a multiple of 8, at least 8).
  void reset(int side);
  int side() const { return side_; }
  int row_bytes() const { return side_ / 8; }
  std::uint8_t* row(int y) { return bits_.data() + static_cast<std::size_t>(y) * row_bytes(); }
  const std::uint8_t* row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * row_bytes(); }

  // Makes the touched rows white again.
  void clear();
  // Ink at (x, y); points outside the cell are ignored.
  void set_ink(int x, int y) {
    if (x < 0 || y < 0 || x >= side_ || y >= side_) return;
    row(y)[x >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (x & 7)));
    touch(y, y + 1);
  }
  // Rows [first, end) may hold ink (for sources that write rows directly).
  void touch(int first, int end);
  int first_touched() const { return first_; }
  int end_touched() const { return end_; }

  InkExtent ink_extent() const;

private:
  std::vector<std::uint8_t> bits_;
  int side_ = 0;
  int first_ = 0, end_ = 0;  // empty when equal
};

}  // namespace kivra::text
