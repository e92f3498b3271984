/*
 * Computes a layer's filtered copy, with byte tables for tone and per-pixel integer arithmetic for
 * saturation. prepare_filters decides whether the cached copy can stay, provides its buffer and
 * runs the active filters into it.
 */
#include "graphics/compositor/filters.h"

#include <algorithm>

namespace kivra::graphics {

namespace {
// Below 128 a value is cut toward 0, above it lifted toward 255: c = 100 gives 50 at k = 64 and
// 177 at k = 192.
void tone_table(std::uint8_t* table, int k) {
  for (int c = 0; c < 256; ++c) {
    const int v = k >= 128 ? c + (((255 - c) * (k - 128)) >> 7) : c - ((c * (128 - k)) >> 7);
    table[c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  }
}
}  // namespace

void apply_tone(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels,
                std::int32_t tone) {
  std::uint8_t blue[256], green[256], red[256];
  tone_table(blue, tone & 0xFF);
  tone_table(green, (tone >> 8) & 0xFF);
  tone_table(red, (tone >> 16) & 0xFF);
  for (std::size_t i = 0; i < pixels; ++i, source += 4, target += 4) {
    target[0] = blue[source[0]];
    target[1] = green[source[1]];
    target[2] = red[source[2]];
    target[3] = source[3];
  }
}

void apply_saturation(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels,
                      std::int32_t saturation) {
  const int s = std::clamp(saturation, 0, 256);
  for (std::size_t i = 0; i < pixels; ++i, source += 4, target += 4) {
    const int c[3] = {source[0], source[1], source[2]};
    const int g = (c[0] + c[1] + c[2]) / 3;
    target[3] = source[3];
    if (s < 128) {
      const int m = 128 - s;
      for (int k = 0; k < 3; ++k)
        target[k] = static_cast<std::uint8_t>(std::clamp(c[k] + (((g - c[k]) * m) >> 7), 0, 255));
      continue;
    }
    const std::int64_t h = s - 128;
    // u becomes the strongest push that keeps the three channels in range, and sharing it keeps
    // their distances from g in proportion. For (200, 100, 60) at s = 256, g is 120 and 200 would
    // reach 280, so u drops from 128 to 55 * 128 / 80 = 88, giving (255, 86, 18).
    std::int64_t u = h;
    for (int k = 0; k < 3; ++k) {
      const std::int64_t diff = c[k] - g;
      if (diff == 0) continue;
      const std::int64_t moved = c[k] + ((h * diff) >> 7);
      if (moved >= 256) u = std::min<std::int64_t>(u, ((255 - c[k]) * 128) / diff);
      if (moved < 0) u = std::min<std::int64_t>(u, (c[k] * -128) / diff);
    }
    for (int k = 0; k < 3; ++k) {
      const std::int64_t v = c[k] + (((c[k] - g) * u) >> 7);
      target[k] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
    }
  }
}

bool prepare_filters(LayerRecord& layer, std::int64_t frame, Reporter& reporter) {
  if (!layer.filters_active() || !layer.owned_pixels) return true;
  // A hit returns without touching filter_frame, which therefore keeps the frame of the last
  // rebuild.
  if (layer.filtered_pixels && layer.filtered_key == layer.filter_key()) return true;
  const PixelBuffer& own = *layer.owned_pixels;
  if (layer.filtered_pixels) {
    if (!layer.filtered_pixels->resize(own.width(), own.height(), reporter)) return false;
  } else {
    layer.filtered_pixels = PixelBuffer::allocate(own.width(), own.height(), reporter);
    if (!layer.filtered_pixels) return false;
  }
  const std::size_t pixels = static_cast<std::size_t>(own.width()) * own.height();
  std::uint8_t* out = layer.filtered_pixels->data();
  const std::uint8_t* in = own.data();
  if (layer.tone != neutral_tone) {
    apply_tone(in, out, pixels, layer.tone);
    in = out;
  }
  if (layer.saturation != neutral_saturation) {
    // After a tone pass, in is the copy itself, so saturation works in place on the toned pixels.
    apply_saturation(in, out, pixels, layer.saturation);
    in = out;
  }
  // Stored only once the copy is filled, so the key matches the pixels it describes.
  layer.filtered_key = layer.filter_key();
  layer.filter_frame = frame;
  return true;
}

}  // namespace kivra::graphics
