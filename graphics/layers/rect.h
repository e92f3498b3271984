#pragma once
// Rectangles of layer coordinates with inclusive edges and an explicit empty
// state. Positions are 64-bit and may be anything a script stores, so every
// translation saturates instead of overflowing, and an empty rectangle stays
// empty through translation, union and intersection.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace kivra::graphics {

inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return r;
}

// -a, with the one value that has no negation giving the largest one.
inline std::int64_t saturating_neg(std::int64_t a) {
  return a == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -a;
}

struct Rect {
  std::int64_t left = 0, top = 0, right = -1, bottom = -1;  // empty by default

  static Rect empty_rect() { return {}; }
  // x .. x + w - 1 by y .. y + h - 1; empty when w or h is below 1.
  static Rect of_size(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    if (w < 1 || h < 1) return {};
    return {x, y, saturating_add(x, w - 1), saturating_add(y, h - 1)};
  }

  bool empty() const { return right < left || bottom < top; }
  std::int64_t width() const { return empty() ? 0 : right - left + 1; }
  std::int64_t height() const { return empty() ? 0 : bottom - top + 1; }

  Rect translated(std::int64_t dx, std::int64_t dy) const {
    if (empty()) return {};
    return {saturating_add(left, dx), saturating_add(top, dy), saturating_add(right, dx),
            saturating_add(bottom, dy)};
  }
  Rect intersect(const Rect& o) const {
    if (empty() || o.empty()) return {};
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
           std::min(bottom, o.bottom)};
    return r.empty() ? Rect{} : r;
  }
  // The bounding box; an empty side contributes nothing.
  Rect unite(const Rect& o) const {
    if (empty()) return o.empty() ? Rect{} : o;
    if (o.empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
  bool contains(const Rect& o) const {
    return !empty() && !o.empty() && left <= o.left && top <= o.top && right >= o.right &&
           bottom >= o.bottom;
  }
  friend bool operator==(const Rect& a, const Rect& b) {
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
};

}  // namespace kivra::graphics
