// The whole-image effects: threshold, the three fills and the alpha
// gradient. They change the rectangle of an image in place; the has_alpha
// they decide is returned to the dispatcher, which gives it to the layer
// that receives the picture (never to a source that keeps its pixels).
#include "graphics/effects/effect_support.h"

namespace kivra::graphics::effects_detail {
namespace {

void threshold(PixelBuffer& img, const EffectRect& r, std::uint32_t value) {
  const std::int64_t limit = std::int64_t{value} * 3;
  for (std::int64_t y = r.y0; y <= r.y1; ++y) {
    std::uint8_t* p = img.pixel(static_cast<int>(r.x0), static_cast<int>(y));
    for (std::int64_t x = r.x0; x <= r.x1; ++x, p += 4) {
      const std::uint8_t c = std::int64_t{p[0]} + p[1] + p[2] >= limit ? 255 : 0;
      p[0] = p[1] = p[2] = c;
    }
  }
}

template <class F>
void each_pixel(PixelBuffer& img, const EffectRect& r, F&& f) {
  for (std::int64_t y = r.y0; y <= r.y1; ++y) {
    std::uint8_t* p = img.pixel(static_cast<int>(r.x0), static_cast<int>(y));
    for (std::int64_t x = r.x0; x <= r.x1; ++x, p += 4) f(p);
  }
}

// t(p) = ((p - e) * 255) / (f - e), in 64 bits: A and B are any 32-bit values.
std::int64_t ramp(std::int64_t p, std::int64_t e, std::int64_t f) { return (p - e) * 255 / (f - e); }
void weigh(std::uint8_t* p, std::int64_t k) { p[3] = static_cast<std::uint8_t>(p[3] * k / 255); }

void horizontal_gradient(PixelBuffer& img, const EffectRect& r, std::int64_t a, std::int64_t b) {
  const std::int64_t w = img.width();
  for (std::int64_t y = r.y0; y <= r.y1; ++y) {
    std::uint8_t* row = img.row(static_cast<int>(y));
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t* p = row + x * 4;
      if (a < b) {
        if (x > b) p[3] = 0;
        else if (x >= a) weigh(p, 255 - ramp(x, a, b));
      } else if (a > b) {
        if (x < b) p[3] = 0;
        else if (x <= a) weigh(p, ramp(x, b, a));
      } else if (x > a) {
        p[3] = 0;
      }
    }
  }
}

void vertical_gradient(PixelBuffer& img, const EffectRect& r, std::int64_t a, std::int64_t b) {
  const std::int64_t w = img.width(), h = img.height();
  const std::int64_t c0 = std::max<std::int64_t>(r.x0, 0), c1 = std::min<std::int64_t>(r.x1, w - 1);
  const std::int64_t top = std::max<std::int64_t>(std::min(a, b), 0), bottom = std::min<std::int64_t>(std::max(a, b), h - 1);
  for (std::int64_t y = top; y <= bottom; ++y) {
    std::uint8_t* row = img.row(static_cast<int>(y));
    for (std::int64_t x = 0; x < w; ++x) {
      std::uint8_t* p = row + x * 4;
      const bool inside = x >= c0 && x <= c1;
      if (a < b) {
        if (inside) weigh(p, ramp(y, a, b));
        else if (x > c1) p[3] = 0;
      } else if (a > b) {
        if (inside) weigh(p, 255 - ramp(y, b, a));
        else if (x < c0) p[3] = 0;
      } else if (x > c1) {
        p[3] = 0;
      }
    }
  }
}

}  // namespace

bool whole_image_pixels(FilterEffect e, PixelBuffer& img, const EffectRect& r, const FilterArgs& a,
                        bool has_alpha) {
  const bool whole = covers(r, img);
  switch (e) {
    case FilterEffect::threshold:
      threshold(img, r, a.value);
      return has_alpha;
    case FilterEffect::fill_colour: {
      const std::uint32_t v = a.value | 0xFF000000u;
      each_pixel(img, r, [v](std::uint8_t* p) { store32(p, v); });
      return has_alpha;
    }
    case FilterEffect::set_alpha: {
      const auto alpha = static_cast<std::uint8_t>(a.value);
      each_pixel(img, r, [alpha](std::uint8_t* p) { p[3] = alpha; });
      return !(alpha == 255 && whole);
    }
    case FilterEffect::fill_argb: {
      const std::uint32_t v = a.value;
      each_pixel(img, r, [v](std::uint8_t* p) { store32(p, v); });
      return !(v >= 0xFF000000u && whole);
    }
    case FilterEffect::alpha_gradient: {
      const std::int64_t ga = static_cast<std::int32_t>(a.value), gb = static_cast<std::int32_t>(a.value_2);
      if (a.direction == 1) horizontal_gradient(img, r, ga, gb);
      else if (a.direction == 2) vertical_gradient(img, r, ga, gb);
      else return has_alpha;
      return true;
    }
    default:
      return has_alpha;
  }
}

}  // namespace kivra::graphics::effects_detail
