// Where a filter effect's result goes: a new picture for the destination,
// the source changed in place (whole-image effects) or the source cropped
// to the rectangle. The source's pixels are never written while they are
// read: every non-whole effect computes into a fresh buffer, and a
// destination sharing the source's record simply receives that buffer.
#include "graphics/effects/effect_support.h"

namespace kivra::graphics {

using namespace effects_detail;

bool is_whole_image(FilterEffect e) {
  switch (e) {
    case FilterEffect::threshold: case FilterEffect::fill_colour: case FilterEffect::set_alpha:
    case FilterEffect::fill_argb: case FilterEffect::alpha_gradient:
      return true;
    default:
      return false;
  }
}

void copy_properties(const LayerRecord& s, LayerRecord& d) {
  if (&s == &d) return;
  d.frame_archive.reset();
  d.visible = s.visible;
  d.opacity = s.opacity;
  d.user_value_1 = s.user_value_1;
  d.user_value_2 = s.user_value_2;
  d.x = s.x;
  d.y = s.y;
  d.mask_threshold = s.mask_threshold;
  d.mask_softness = s.mask_softness;
  d.blend_mode = s.blend_mode;
  d.has_alpha = s.has_alpha;
  d.mask_name = s.mask_name;
  d.d3d_text = s.d3d_text;
  d.fine_x = s.fine_x;
  d.fine_y = s.fine_y;
  d.scale_x = s.scale_x;
  d.scale_y = s.scale_y;
  d.centre_x = s.centre_x;
  d.centre_y = s.centre_y;
  d.d3d_value_1 = s.d3d_value_1;
  d.d3d_value_2 = s.d3d_value_2;
  d.d3d_value_3 = s.d3d_value_3;
  d.rotation_x = s.rotation_x;
  d.rotation_y = s.rotation_y;
  d.rotation_z = s.rotation_z;
  d.d3d_saturation = s.d3d_saturation;
  d.d3d_tone = s.d3d_tone;
  d.d3d_flag = s.d3d_flag;
  d.d3d_level = s.d3d_level;
}

namespace effects_detail {

std::optional<PixelBuffer> result_buffer(std::int64_t w, std::int64_t h, Reporter& reporter) {
  return PixelBuffer::allocate(w, h, reporter);
}

void store_picture(LayerRecord& record, PixelBuffer result) { install_image(record, std::move(result)); }

}  // namespace effects_detail

int run_filter_effect(FilterEffect e, EffectTarget& t, const EffectRect& rect, const FilterArgs& a) {
  LayerRecord& s = t.source;
  if (!s.owned_pixels) return 0;
  const PixelBuffer& src = *s.owned_pixels;
  const EffectRect r = bounded(rect, src);
  if (r.empty()) return 0;
  LayerRecord* d = t.destination;

  if (is_whole_image(e)) {
    if (!d) {
      t.mark(s);
      s.has_alpha = whole_image_pixels(e, *s.owned_pixels, r, a, s.has_alpha);
      s.pixels_changed();
      t.mark(s);
      return 0;
    }
    std::optional<PixelBuffer> result = result_buffer(src.width(), src.height(), t.reporter);
    if (!result) return -1;
    std::memcpy(result->data(), src.data(), src.stride() * static_cast<std::size_t>(src.height()));
    const bool alpha = whole_image_pixels(e, *result, r, a, s.has_alpha);
    store_picture(*d, std::move(*result));
    d->has_alpha = alpha;
    t.mark(*d);
    return 0;
  }

  std::optional<PixelBuffer> result = result_buffer(r.width(), r.height(), t.reporter);
  if (!result) return -1;
  if (is_colour_effect(e)) colour_pixels(e, src, r, a, *result);
  else if (is_blur_effect(e)) blur_pixels(e, src, s.has_alpha, r, a.value, *result, t.pool);
  else move_pixels(e, src, r, a, *result);

  if (!d) {
    t.mark(s);
    store_picture(s, std::move(*result));
    t.mark(s);
    return 0;
  }
  const bool alpha = s.has_alpha;
  store_picture(*d, std::move(*result));
  t.mark(*d);
  if (e == FilterEffect::copy_with_properties) copy_properties(s, *d);
  d->has_alpha = alpha;
  return 0;
}

}  // namespace kivra::graphics
