#include "text/composition.h"

#include <algorithm>
#include <array>

namespace kivra::text {
namespace {

struct Rgb {
  int r, g, b;
};
Rgb rgb(std::uint32_t c) { return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)}; }
std::uint32_t packed(Rgb c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}
// a + (b - a) * n / d per channel, truncating toward zero.
Rgb between(Rgb a, Rgb b, int n, int d) {
  return {a.r + (b.r - a.r) * n / d, a.g + (b.g - a.g) * n / d, a.b + (b.b - a.b) * n / d};
}

constexpr std::array<std::uint16_t, 256> make_coverage() {
  std::array<std::uint16_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    int high = 0, low = 0;
    for (int bit = 0; bit < 4; ++bit) {
      low += (v >> bit & 1) == 0;
      high += (v >> (bit + 4) & 1) == 0;
    }
    t[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(256 * high + low);
  }
  return t;
}
constexpr std::array<std::uint16_t, 256> coverage = make_coverage();

constexpr std::array<std::uint8_t, 17> make_alpha() {
  std::array<std::uint8_t, 17> t{};
  for (int n = 0; n <= 16; ++n) t[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(std::min(18 * n, 255));
  return t;
}
constexpr std::array<std::uint8_t, 17> alpha_of = make_alpha();

void write(std::uint8_t* p, Rgb c, int alpha, bool blend) {
  if (!blend) {
    p[0] = static_cast<std::uint8_t>(c.b);
    p[1] = static_cast<std::uint8_t>(c.g);
    p[2] = static_cast<std::uint8_t>(c.r);
    p[3] = static_cast<std::uint8_t>(alpha);
    return;
  }
  const int a = alpha + 1;
  const int old = p[3];
  const int next = old + a - ((old * a) >> 8) - 1;
  const int channels[3] = {c.b, c.g, c.r};
  for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] + (channels[k] - p[k]) * a / (next + 1));
  p[3] = static_cast<std::uint8_t>(next);
}

}  // namespace

const std::uint16_t* coverage_table() { return coverage.data(); }
std::uint8_t coverage_alpha(int count) { return alpha_of[static_cast<std::size_t>(std::clamp(count, 0, 16))]; }

Corners screen_corners(const TextLook& look) {
  const std::uint32_t A = look.colour_1, B = look.colour_2;
  const Rgb a = rgb(A), b = rgb(B);
  const std::uint32_t M = packed({a.r + (b.r - a.r) / 2, a.g + (b.g - a.g) / 2, a.b + (b.b - a.b) / 2});
  switch (look.gradient) {
    case 1: return {A, A, B, B};
    case 2: return {B, B, A, A};
    case 3: return {A, B, A, B};
    case 4: return {B, A, B, A};
    case 5: return {A, M, M, B};
    case 6: return {M, A, B, M};
    case 7: return {B, M, M, A};
    case 8: return {M, B, A, M};
    default: return {A, A, A, A};
  }
}

bool compose_glyph(graphics::PixelBuffer& image, const CellBitmap& cell, const TextLook& look, std::int64_t x,
                   std::int64_t y) {
  const int d = look.size, e = look.height;
  const std::int64_t rot = look.rotation;
  if (d <= 0 || e <= 0 || rot < 0 || rot > 3) return false;
  const bool turned = rot == 1 || rot == 3;
  const std::int64_t w = turned ? e : d, h = turned ? d : e;
  if (x < 0 || y < 0 || x + w > image.width() || y + h > image.height()) return false;

  // The corners of the unrotated cell that land on the screen's corners.
  const Corners s = screen_corners(look);
  Corners c = s;
  if (rot == 1) c = {s.top_right, s.bottom_right, s.top_left, s.bottom_left};
  if (rot == 2) c = {s.bottom_right, s.bottom_left, s.top_right, s.top_left};
  if (rot == 3) c = {s.bottom_left, s.top_left, s.bottom_right, s.top_right};
  const Rgb tl = rgb(c.top_left), tr = rgb(c.top_right), bl = rgb(c.bottom_left), br = rgb(c.bottom_right);

  const std::int64_t step = std::max<std::int64_t>(1, (100 * std::int64_t{e}) / d);
  const int side = cell.side();
  const int X = static_cast<int>(x), Y = static_cast<int>(y);
  for (int r = 0; r < e; ++r) {
    const std::int64_t sr = ((look.smoothing ? 400 : 100) * std::int64_t{r}) / step;
    // Smoothing reads four rows; a row beyond the cell leaves this one undrawn.
    if (sr + (look.smoothing ? 3 : 0) >= side) continue;
    const Rgb left = e > 1 ? between(tl, bl, r, e - 1) : tl;
    const Rgb right = e > 1 ? between(tr, br, r, e - 1) : tr;
    const std::uint8_t* src = cell.row(static_cast<int>(sr));
    const std::size_t bytes = static_cast<std::size_t>(cell.row_bytes());
    for (int col = 0; col < d; ++col) {
      const Rgb colour = d > 1 ? between(left, right, col, d - 1) : left;
      int px, py;
      switch (rot) {
        case 0: px = X + col, py = Y + r; break;
        case 1: px = X + e - 1 - r, py = Y + col; break;
        case 2: px = X + d - 1 - col, py = Y + e - 1 - r; break;
        default: px = X + r, py = Y + d - 1 - col; break;
      }
      std::uint8_t* p = image.pixel(px, py);
      if (look.smoothing) {
        const std::size_t byte = static_cast<std::size_t>(col) / 2;
        if (byte >= bytes) continue;
        const unsigned sum = coverage[src[byte]] + coverage[src[byte + bytes]] + coverage[src[byte + 2 * bytes]] +
                             coverage[src[byte + 3 * bytes]];
        const int count = static_cast<int>(col % 2 == 0 ? sum >> 8 : sum & 0xFF);
        write(p, colour, alpha_of[static_cast<std::size_t>(count)], look.blend);
      } else {
        const bool ink = col < side && (src[col >> 3] & (0x80u >> (col & 7))) == 0;
        if (ink)
          write(p, colour, 255, false);
        else if (!look.blend)
          write(p, {0, 0, 0}, 255, false);
      }
    }
  }
  return true;
}

}  // namespace kivra::text
