// Layer-to-layer effects: alpha pastes, the cross-fade and the difference
// masks. The source is placed on the destination through Clip to target;
// both are read and written through their own pixels, and a source that
// shares the destination's buffer is read from a copy of the overlap.
#include <vector>

#include "graphics/compositor/blend_tables.h"
#include "graphics/effects/effect_support.h"

namespace kivra::graphics {

using namespace effects_detail;

namespace {

using I = std::int64_t;

// Positions beyond this are as far outside as any picture can be; the
// bound keeps the sums below from overflowing.
constexpr I far = I{1} << 40;

struct Axis {
  I source = 0, target = 0, length = 0;
};
Axis clip_axis(I x, I source_len, I target_len) {
  x = std::clamp(x, -far, far);
  const bool near_edge = x < 0, far_edge = x + source_len > target_len;
  if (!near_edge && !far_edge) return {0, x, source_len};
  if (!near_edge) return {0, x, target_len - x};
  if (!far_edge) return {-x, 0, x + source_len};
  return {-x, 0, target_len};
}

// The source's overlap rows, copied when they live in the target's buffer.
struct SourceRows {
  const PixelBuffer& buffer;
  std::vector<std::uint8_t> copy;
  I x, y, width;
  SourceRows(const PixelBuffer& s, const PixelBuffer& target, const ClipResult& c)
      : buffer(s), x(c.source_x), y(c.source_y), width(c.width) {
    if (&s != &target) return;
    copy.resize(static_cast<std::size_t>(c.width * c.height) * 4);
    for (I j = 0; j < c.height; ++j)
      std::memcpy(&copy[static_cast<std::size_t>(j * c.width) * 4], s.pixel(int(x), int(y + j)),
                  static_cast<std::size_t>(c.width) * 4);
  }
  const std::uint8_t* row(I j) const {
    return copy.empty() ? buffer.pixel(int(x), int(y + j)) : &copy[static_cast<std::size_t>(j * width) * 4];
  }
};

inline int product(int a, int b) { return a * b / 255; }
inline int reciprocal(int a, int s) { return a == 0 ? 0 : blend_tables().reciprocal[a][s]; }

void paste_pixel(std::uint8_t* d, const std::uint8_t* s, int o) {
  const int ad = d[3], as = s[3];
  if (o >= 256) {
    const int ad2 = (ad + as - product(ad, as)) & 255;
    const I e = reciprocal(ad2, as);
    for (int c = 0; c < 3; ++c) d[c] = clamp_byte(d[c] + (((I{s[c]} - d[c]) * e) >> 8));
    d[3] = static_cast<std::uint8_t>(ad2);
    return;
  }
  const int ad2 = std::clamp(ad - ((o * (product(ad, as) - as) + 255) >> 8), 0, 255);
  // Capped: the rounded-down alpha would otherwise weigh the source past 1.
  const I f = std::min<I>(65536, I{o} * reciprocal(ad2, as));
  for (int c = 0; c < 3; ++c) d[c] = clamp_byte(d[c] + (((I{s[c]} - d[c]) * f) >> 16));
  d[3] = static_cast<std::uint8_t>(ad2);
}

void paste_faded_pixel(std::uint8_t* d, const std::uint8_t* s, int od, int os) {
  d[3] = static_cast<std::uint8_t>((od * d[3]) >> 8);
  if (os >= 256) return paste_pixel(d, s, 256);
  const int ad = d[3], as = s[3];
  const int t = (os * (as - ((ad * (as + 1)) >> 8))) >> 8;
  const int ad2 = (ad + t) & 255;
  for (int c = 0; c < 3; ++c) d[c] = clamp_byte(d[c] + ((((I{s[c]} - d[c]) * os) >> 8) * as) / (ad2 + 1));
  d[3] = static_cast<std::uint8_t>(ad2);
}

}  // namespace

ClipResult clip_to_target(I x, I y, I source_w, I source_h, I target_w, I target_h) {
  const Axis h = clip_axis(x, source_w, target_w), v = clip_axis(y, source_h, target_h);
  return {h.source, v.source, h.target, v.target, h.length, v.length};
}

int paste_effect(PasteEffect e, EffectTarget& t, I x, I y) {
  LayerRecord& s = t.source;
  LayerRecord* d = t.destination;
  if (!d || !s.owned_pixels || !d->owned_pixels) return 0;
  if (e == PasteEffect::paste_over && s.opacity == 0) return 0;
  PixelBuffer& dst = *d->owned_pixels;
  const ClipResult c = clip_to_target(x, y, s.owned_pixels->width(), s.owned_pixels->height(), dst.width(), dst.height());
  d->has_alpha = true;
  if (c.empty()) return 0;
  const SourceRows rows(*s.owned_pixels, dst, c);
  const int os = std::clamp<int>(s.opacity, 0, 256), od = std::clamp<int>(d->opacity, 0, 256);
  for_rows(t.pool, job_band, 0, c.height, [&](I j0, I j1) {
    for (I j = j0; j < j1; ++j) {
      const std::uint8_t* sp = rows.row(j);
      std::uint8_t* dp = dst.pixel(int(c.target_x), int(c.target_y + j));
      for (I i = 0; i < c.width; ++i, sp += 4, dp += 4) {
        switch (e) {
          case PasteEffect::paste_over: paste_pixel(dp, sp, os); break;
          case PasteEffect::paste_over_faded: paste_faded_pixel(dp, sp, od, os); break;
          case PasteEffect::keep_different:
            store32(dp, load32(dp) == load32(sp) ? 0 : load32(sp));
            break;
          case PasteEffect::keep_equal:
            store32(dp, load32(dp) == load32(sp) ? load32(sp) : 0);
            break;
        }
      }
    }
  });
  d->pixels_changed();
  return 0;
}

void cross_fade_row(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n, int t) {
  // The row forms the engine always used: exact at t <= 127 and 256, a
  // rounded mean at 128, and weighted from b's side above 128.
  if (t == 128) {
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>((a[k] + b[k] + 1) >> 1);
  } else if (t > 128) {
    const int u = 256 - t;
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(b[k] + (((a[k] - b[k]) * u) >> 8));
  } else {
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(a[k] + (((b[k] - a[k]) * t) >> 8));
  }
}

int cross_fade_effect(EffectTarget& t, I x, I y, std::uint32_t value) {
  LayerRecord& s = t.source;
  LayerRecord* d = t.destination;
  LayerRecord* d2 = t.destination_2;
  if (!d || !d2 || !s.owned_pixels || !d->owned_pixels || !d2->owned_pixels) return 0;
  const PixelBuffer& sp = *s.owned_pixels;
  const PixelBuffer& dp = *d->owned_pixels;
  PixelBuffer& out = *d2->owned_pixels;
  d2->has_alpha = true;
  ClipResult c = clip_to_target(x, y, sp.width(), sp.height(), out.width(), out.height());
  // Destination 1 is read at the source's coordinates: keep to its pixels.
  c.width = std::min<I>(c.width, dp.width() - c.source_x);
  c.height = std::min<I>(c.height, dp.height() - c.source_y);
  if (c.empty()) return 0;
  const int weight = value < 256 ? static_cast<int>(value) + 1 : 256;
  const SourceRows a(sp, out, c), b(dp, out, c);
  for_rows(t.pool, job_band, 0, c.height, [&](I j0, I j1) {
    for (I j = j0; j < j1; ++j)
      cross_fade_row(a.row(j), b.row(j), out.pixel(int(c.target_x), int(c.target_y + j)),
                     static_cast<std::size_t>(c.width) * 4, weight);
  });
  d2->pixels_changed();
  return 0;
}

}  // namespace kivra::graphics
