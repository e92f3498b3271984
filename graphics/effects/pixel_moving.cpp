// The pixel moves: mirror, vertical flip, waves, twirl, mosaic and scatter.
// Each reads the rectangle of the source (never beyond its buffer) and
// writes a result of the rectangle's size.
#include <cmath>
#include <random>
#include <vector>

#include "graphics/effects/effect_support.h"

namespace kivra::graphics::effects_detail {
namespace {

using I = std::int64_t;

void copy_pixel(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 4); }
const std::uint8_t* at(const PixelBuffer& b, I x, I y) { return b.pixel(static_cast<int>(x), static_cast<int>(y)); }

void mirror(const PixelBuffer& s, const EffectRect& r, PixelBuffer& out) {
  const I w = s.width();
  for (I j = 0; j < out.height(); ++j)
    for (I i = 0; i < out.width(); ++i) copy_pixel(out.pixel(int(i), int(j)), at(s, w - 1 - (r.x0 + i), r.y0 + j));
}

// Reads rows (y1 - y0) - j, whatever y0 is: a rectangle starting at row 0
// shows the flipped picture; others show rows from the top, as games expect.
void flip_vertical(const PixelBuffer& s, const EffectRect& r, PixelBuffer& out) {
  for (I j = 0; j < out.height(); ++j)
    std::memcpy(out.row(int(j)), at(s, r.x0, (r.y1 - r.y0) - j), static_cast<std::size_t>(out.width()) * 4);
}

void waves(FilterEffect e, const PixelBuffer& s, const EffectRect& r, const FilterArgs& a, PixelBuffer& out) {
  const double amplitude = static_cast<std::int32_t>(a.value);
  const I phase = static_cast<std::int32_t>(a.value_2);
  const float degree = 0.017453292f;
  const bool horizontal = e != FilterEffect::wave_vertical, vertical = e != FilterEffect::wave_horizontal;
  std::vector<I> dy(static_cast<std::size_t>(out.width()), 0);
  if (vertical)
    for (I i = 0; i < out.width(); ++i)
      dy[i] = static_cast<I>(std::trunc(amplitude * std::cos(static_cast<double>(r.x0 + i + phase) * degree)));
  for (I j = 0; j < out.height(); ++j) {
    const I y = r.y0 + j;
    const I dx = horizontal ? static_cast<I>(std::trunc(amplitude * std::sin(static_cast<double>(y + phase) * degree))) : 0;
    for (I i = 0; i < out.width(); ++i) {
      const I x = r.x0 + i;
      copy_pixel(out.pixel(int(i), int(j)), at(s, std::clamp(x + dx, r.x0, r.x1), std::clamp(y + dy[i], r.y0, r.y1)));
    }
  }
}

void twirl(const PixelBuffer& s, const EffectRect& r, const FilterArgs& a, PixelBuffer& out) {
  const I rw = r.width(), rh = r.height(), g = rw / 2, h = rh / 2;
  const I n = static_cast<I>((std::sqrt(double(rw * rw + rh * rh)) + 1) * 0.5 + 1);
  const double value = static_cast<std::int32_t>(a.value);
  const double factor = 0.017453292519444445;
  std::vector<I> cosines(n), sines(n);
  double angle = value / 10;
  for (I k = 0; k < n; ++k) {
    cosines[k] = static_cast<I>(std::trunc(256 * std::cos(angle * factor)));
    sines[k] = static_cast<I>(std::trunc(256 * std::sin(angle * factor)));
    angle -= value / (10.0 * double(n));
  }
  const std::size_t cells = static_cast<std::size_t>(rw) * static_cast<std::size_t>(rh);
  std::vector<std::uint16_t> local;
  std::vector<std::uint16_t>* table = &local;
  const bool cached = a.twirl && cells <= TwirlCache::max_cells;
  if (cached) table = &a.twirl->distance;
  if (!cached || a.twirl->width != rw || a.twirl->height != rh || table->size() != cells) {
    table->resize(cells);
    for (I j = 0; j < rh; ++j)
      for (I i = 0; i < rw; ++i)
        (*table)[j * rw + i] = static_cast<std::uint16_t>(
            std::min<I>(65535, static_cast<I>(std::sqrt(double((i - g) * (i - g) + (j - h) * (j - h))))));
    if (cached) a.twirl->width = rw, a.twirl->height = rh;
  }
  for (I j = 0; j < rh; ++j)
    for (I i = 0; i < rw; ++i) {
      const I d = std::min<I>((*table)[j * rw + i], n - 1);
      const I dx = i - g, dy = j - h, c = cosines[d], sn = sines[d];
      const I u = std::clamp<I>(g + ((-dy * sn + dx * c) >> 8), 0, rw - 1);
      const I v = std::clamp<I>(h + ((dx * sn + dy * c) >> 8), 0, rh - 1);
      copy_pixel(out.pixel(int(i), int(j)), at(s, r.x0 + u, r.y0 + v));
    }
}

// Block starts of one axis: a first block of (size / 2) mod f, then blocks of f.
std::vector<I> block_starts(I size, I f) {
  std::vector<I> starts;
  const I first = (size / 2) % f;
  if (first > 0) starts.push_back(0);
  for (I p = first; p < size; p += f) starts.push_back(p);
  starts.push_back(size);
  return starts;
}

void mosaic(const PixelBuffer& s, const EffectRect& r, std::uint32_t value, PixelBuffer& out) {
  const I f = std::max<I>(1, value);
  const std::vector<I> cols = block_starts(r.width(), f), rows = block_starts(r.height(), f);
  for (std::size_t by = 0; by + 1 < rows.size(); ++by)
    for (std::size_t bx = 0; bx + 1 < cols.size(); ++bx) {
      I sum[3] = {0, 0, 0};
      for (I j = rows[by]; j < rows[by + 1]; ++j)
        for (I i = cols[bx]; i < cols[bx + 1]; ++i) {
          const std::uint8_t* p = at(s, r.x0 + i, r.y0 + j);
          sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
        }
      const I count = (rows[by + 1] - rows[by]) * (cols[bx + 1] - cols[bx]);
      for (I j = rows[by]; j < rows[by + 1]; ++j)
        for (I i = cols[bx]; i < cols[bx + 1]; ++i) {
          std::uint8_t* o = out.pixel(int(i), int(j));
          o[0] = static_cast<std::uint8_t>(sum[0] / count);
          o[1] = static_cast<std::uint8_t>(sum[1] / count);
          o[2] = static_cast<std::uint8_t>(sum[2] / count);
          o[3] = at(s, r.x0 + i, r.y0 + j)[3];
        }
    }
}

constexpr std::uint8_t permutations[24][4] = {
    {3, 2, 1, 0}, {2, 3, 1, 0}, {3, 1, 2, 0}, {1, 3, 2, 0}, {2, 1, 3, 0}, {1, 2, 3, 0},
    {3, 2, 0, 1}, {2, 3, 0, 1}, {3, 0, 2, 1}, {0, 3, 2, 1}, {2, 0, 3, 1}, {0, 2, 3, 1},
    {3, 1, 0, 2}, {1, 3, 0, 2}, {3, 0, 1, 2}, {0, 3, 1, 2}, {1, 0, 3, 2}, {0, 1, 3, 2},
    {2, 1, 0, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {0, 2, 1, 3}, {1, 0, 2, 3}, {0, 1, 2, 3}};

// Scatter works in result coordinates (the rectangle is the whole image).
void scatter_block(PixelBuffer& out, I x, I y, std::uint32_t random) {
  std::uint8_t* p[4] = {out.pixel(int(x), int(y)), out.pixel(int(x + 1), int(y)), out.pixel(int(x), int(y + 1)),
                        out.pixel(int(x + 1), int(y + 1))};
  std::uint8_t old[4][4];
  for (int q = 0; q < 4; ++q) std::memcpy(old[q], p[q], 4);
  const std::uint8_t* perm = permutations[random % 24];
  for (int q = 0; q < 4; ++q) std::memcpy(p[q], old[perm[q]], 3);
}

void scatter(const PixelBuffer& s, const EffectRect& r, const FilterArgs& a, PixelBuffer& out) {
  for (I j = 0; j < out.height(); ++j)
    std::memcpy(out.row(int(j)), at(s, r.x0, r.y0 + j), static_cast<std::size_t>(out.width()) * 4);
  std::mt19937 fallback(0);
  auto next = [&]() -> std::uint32_t { return a.random ? a.random() : static_cast<std::uint32_t>(fallback()); };
  const I x1 = r.width() - 1, y1 = r.height() - 1;  // result coordinates, x0 = y0 = 0
  for (I k = 0; k < I{a.value / 2}; ++k) {
    I blocks = 0;
    for (I x = k; x < x1; x += 2) ++blocks;
    for (I y = k; y < y1; y += 2)
      for (I x = k; x < x1; x += 2) scatter_block(out, x, y, next());
    for (I y = y1 - 1; y >= k && y >= 0; y -= 2) {
      I x = x1 - 1 - k;
      for (I b = 0; b < blocks; ++b, x -= 2) {
        if (x < 0) break;  // a block never starts left of the picture
        scatter_block(out, x, y, next());
      }
    }
  }
}

}  // namespace

bool is_move_effect(FilterEffect e) {
  switch (e) {
    case FilterEffect::flip_vertical: case FilterEffect::mirror: case FilterEffect::mosaic:
    case FilterEffect::scatter: case FilterEffect::wave_horizontal: case FilterEffect::wave_vertical:
    case FilterEffect::wave: case FilterEffect::twirl:
      return true;
    default:
      return false;
  }
}

void move_pixels(FilterEffect e, const PixelBuffer& s, const EffectRect& r, const FilterArgs& a, PixelBuffer& out) {
  switch (e) {
    case FilterEffect::mirror: mirror(s, r, out); break;
    case FilterEffect::flip_vertical: flip_vertical(s, r, out); break;
    case FilterEffect::wave_horizontal: case FilterEffect::wave_vertical: case FilterEffect::wave:
      waves(e, s, r, a, out);
      break;
    case FilterEffect::twirl: twirl(s, r, a, out); break;
    case FilterEffect::mosaic: mosaic(s, r, a.value, out); break;
    case FilterEffect::scatter: scatter(s, r, a, out); break;
    default: break;
  }
}

}  // namespace kivra::graphics::effects_detail
