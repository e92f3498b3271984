// Rotation about the picture's centre with 16.16 steps: whole pixels
// (rotate) or bilinear between four neighbours (rotate_smooth). Every target
// pixel tests its own source position, so no read leaves the picture, and
// pixels the rotated picture does not cover are zero.
#include <cmath>

#include "graphics/effects/effect_support.h"

namespace kivra::graphics {

using namespace effects_detail;

void rotate_pixels(const PixelBuffer& source, PixelBuffer& out, std::int64_t angle, bool smooth, int variant,
                   WorkerPool* pool) {
  (void)variant;  // 11 and 12 differ only in how much of a row they scan
  using I = std::int64_t;
  const I w = source.width(), h = source.height();
  if (out.width() != w || out.height() != h) return;
  const I theta = ((angle % 360) + 360) % 360;
  if (theta == 0) {
    std::memcpy(out.data(), source.data(), source.stride() * static_cast<std::size_t>(h));
    return;
  }
  if (theta == 180) {
    for (I y = 0; y < h; ++y)
      for (I x = 0; x < w; ++x) std::memcpy(out.pixel(int(x), int(y)), source.pixel(int(w - 1 - x), int(h - 1 - y)), 4);
    return;
  }
  const double radians = double(theta) * 3.1415926535 / 180;
  const I c = static_cast<I>(std::trunc(std::cos(radians) * 65536)), s = static_cast<I>(std::trunc(std::sin(radians) * 65536));
  const I bx = w / 2, cy = h / 2;
  auto inside = [w, h](I u, I v) { return u >= 0 && (u >> 16) < w && v >= 0 && (v >> 16) < h; };
  for_rows(pool, job_band, 0, h, [&](I y0, I y1) {
    for (I y = y0; y < y1; ++y) {
      std::uint8_t* o = out.row(int(y));
      const I dy = y - cy;
      I u = bx * 65536 + c * (0 - bx) - s * dy, v = cy * 65536 + s * (0 - bx) + c * dy;
      for (I x = 0; x < w; ++x, u += c, v += s, o += 4) {
        if (!inside(u, v) || (smooth && !inside(u + c, v + s))) {
          std::memset(o, 0, 4);
          continue;
        }
        if (!smooth) {
          std::memcpy(o, source.pixel(int(u >> 16), int(v >> 16)), 4);
          continue;
        }
        const std::uint8_t* a = source.pixel(int(u >> 16), int(v >> 16));
        const std::uint8_t* b = source.pixel(int((u + c) >> 16), int(v >> 16));
        const std::uint8_t* e = source.pixel(int(u >> 16), int((v + s) >> 16));
        const std::uint8_t* f = source.pixel(int((u + c) >> 16), int((v + s) >> 16));
        const I fx = (u >> 8) & 255, fy = (v >> 8) & 255;
        for (int k = 0; k < 4; ++k) {
          const I top = a[k] + (((I{b[k]} - a[k]) * fx) >> 8);
          const I bottom = e[k] + (((I{f[k]} - e[k]) * fx) >> 8);
          o[k] = clamp_byte(top + (((bottom - top) * fy) >> 8));
        }
      }
    }
  });
}

int rotate_effect(EffectTarget& t, const RotateArgs& a) {
  LayerRecord& s = t.source;
  if (!s.owned_pixels) return 0;
  const PixelBuffer& src = *s.owned_pixels;
  LayerRecord& receiver = t.destination ? *t.destination : s;
  const bool alpha = a.angle % 180 != 0 ? true : s.has_alpha;
  PixelBuffer* kept = t.destination && t.destination->owned_pixels ? &*t.destination->owned_pixels : nullptr;
  if (kept && kept != &src && kept->width() == src.width() && kept->height() == src.height()) {
    rotate_pixels(src, *kept, a.angle, a.smooth, a.variant, t.pool);
    receiver.pixels_changed();
  } else {
    std::optional<PixelBuffer> out = result_buffer(src.width(), src.height(), t.reporter);
    if (!out) return -1;
    rotate_pixels(src, *out, a.angle, a.smooth, a.variant, t.pool);
    install_image(receiver, std::move(*out));
  }
  receiver.has_alpha = alpha;
  t.mark(receiver);
  return 0;
}

}  // namespace kivra::graphics
