// Effects that change a layer's shape or place: trim to the opaque box,
// canvas margins, and the record half of exchanging two layers.
#include "graphics/effects/effect_support.h"

namespace kivra::graphics {

using namespace effects_detail;

namespace {

using I = std::int64_t;

// Copies `src` rows into `target`: straight into its buffer when the size
// already matches (and it is not the source's buffer), else as a new image.
int deliver(EffectTarget& t, LayerRecord& target, const PixelBuffer& src, I x0, I y0, I w, I h, bool alpha) {
  PixelBuffer* kept = &target != &t.source && target.owned_pixels ? &*target.owned_pixels : nullptr;
  if (kept && kept != &src && kept->width() == w && kept->height() == h) {
    for (I j = 0; j < h; ++j)
      std::memcpy(kept->row(int(j)), src.pixel(int(x0), int(y0 + j)), static_cast<std::size_t>(w) * 4);
    target.pixels_changed();
  } else {
    std::optional<PixelBuffer> out = result_buffer(w, h, t.reporter);
    if (!out) return -1;
    for (I j = 0; j < h; ++j)
      std::memcpy(out->row(int(j)), src.pixel(int(x0), int(y0 + j)), static_cast<std::size_t>(w) * 4);
    install_image(target, std::move(*out));
    t.mark(target);
  }
  target.has_alpha = alpha;
  return 0;
}

}  // namespace

int trim_effect(EffectTarget& t, std::uint32_t flags, std::uint32_t value_2) {
  LayerRecord& target = t.destination ? *t.destination : t.source;
  t.mark(target);
  if (!t.source.owned_pixels) return 0;
  const PixelBuffer& src = *t.source.owned_pixels;
  const int threshold = static_cast<std::int8_t>(value_2 & 0xFF);
  const I w = src.width(), h = src.height();
  I left = w, top = h, right = -1, bottom = -1;
  for (I y = 0; y < h; ++y) {
    const std::uint8_t* p = src.row(int(y));
    for (I x = 0; x < w; ++x)
      if (p[x * 4 + 3] > threshold) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right < 0 && (flags & 15)) return 0;  // nothing above the threshold: the target stays
  if (!(flags & 8)) top = 0;
  if (!(flags & 4)) bottom = h - 1;
  if (!(flags & 2)) left = 0;
  if (!(flags & 1)) right = w - 1;
  return deliver(t, target, src, left, top, right - left + 1, bottom - top + 1, t.source.has_alpha);
}

int extend_canvas_effect(EffectTarget& t, const EffectRect& m) {
  LayerRecord& s = t.source;
  LayerRecord& target = t.destination ? *t.destination : s;
  t.mark(target);
  if (!s.owned_pixels) return 0;
  const PixelBuffer& src = *s.owned_pixels;
  const I w = src.width(), h = src.height();
  const I nw = saturating_add(saturating_add(m.x0, w), m.x1), nh = saturating_add(saturating_add(m.y0, h), m.y1);
  if (nw <= 0 || nh <= 0) return extend_bad_size;
  std::optional<PixelBuffer> out = result_buffer(nw, nh, t.reporter);
  if (!out) return -1;
  for (int y = 0; y < out->height(); ++y) {
    std::uint8_t* p = out->row(y);
    for (int x = 0; x < out->width(); ++x) store32(p + x * 4, 0x00808080u);
  }
  const I c0 = std::max<I>(0, -m.x0), c1 = std::min<I>(w - 1, saturating_add(w - 1, m.x1));
  const I r0 = std::max<I>(0, -m.y0), r1 = std::min<I>(h - 1, saturating_add(h - 1, m.y1));
  const I tx = std::max<I>(0, m.x0), ty = std::max<I>(0, m.y0);
  // Margins can leave nothing of the picture: then only the filler shows.
  const I cols = std::min<I>(c1 - c0 + 1, nw - tx), rows = std::min<I>(r1 - r0 + 1, nh - ty);
  for (I j = 0; j < rows && cols > 0; ++j)
    std::memcpy(out->pixel(int(tx), int(ty + j)), src.pixel(int(c0), int(r0 + j)), static_cast<std::size_t>(cols) * 4);
  const bool alpha = (m.x0 < 1 && m.x1 < 1 && m.y0 < 1 && m.y1 < 1) ? s.has_alpha : true;
  install_image(target, std::move(*out));
  target.has_alpha = alpha;
  t.mark(target);
  return 0;
}

void swap_record_places(LayerRecord& a, LayerRecord& b, bool looks) {
  if (&a == &b) return;
  std::swap(a.x, b.x);
  std::swap(a.y, b.y);
  std::swap(a.fine_x, b.fine_x);  // fine = 100 x position holds for both
  std::swap(a.fine_y, b.fine_y);
  if (!looks) return;
  std::swap(a.visible, b.visible);
  std::swap(a.opacity, b.opacity);
  std::swap(a.mask_threshold, b.mask_threshold);
  std::swap(a.mask_softness, b.mask_softness);
  std::swap(a.blend_mode, b.blend_mode);
}

}  // namespace kivra::graphics
