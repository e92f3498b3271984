#include "save/layer_image_record.h"

#include <cstring>

#include "graphics/layers/pixel_buffer.h"
#include "save/save_format.h"
#include "save/save_messages.h"
#include "save/save_record.h"

namespace kivra::save {
namespace {

void put_i64(std::vector<std::uint8_t>& b, std::size_t at, std::int64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
}

// The record's main properties, at fixed places around width and height.
void write_properties(std::vector<std::uint8_t>& raw, std::size_t at, const graphics::LayerRecord& r,
                      std::int32_t width, std::int32_t height) {
  put_i64(raw, at + 0, r.x);
  put_i64(raw, at + 8, r.y);
  put_u32(raw, at + 16, static_cast<std::uint32_t>(r.opacity));
  put_u32(raw, at + 20, r.visible ? 1 : 0);
  put_u32(raw, at + 24, r.blend_mode);
  put_u32(raw, at + 28, static_cast<std::uint32_t>(r.tone));
  put_u32(raw, at + 32, static_cast<std::uint32_t>(r.saturation));
  put_u32(raw, at + 36, r.has_alpha ? 1 : 0);
  put_u32(raw, at + property_width_offset, static_cast<std::uint32_t>(width));
  put_u32(raw, at + property_height_offset, static_cast<std::uint32_t>(height));
  put_u32(raw, at + 144, static_cast<std::uint32_t>(r.image_width));
  put_u32(raw, at + 148, static_cast<std::uint32_t>(r.image_height));
}

}  // namespace

Failure append_layer_record(std::vector<std::uint8_t>& out, const graphics::LayerRecord& layer) {
  const graphics::PixelBuffer* pixels = layer.owned_pixels ? &*layer.owned_pixels : nullptr;
  const std::int32_t width = pixels ? pixels->width() : layer.width;
  const std::int32_t height = pixels ? pixels->height() : layer.height;
  const auto bytes = graphics::pixel_buffer_bytes(width, height);
  if (!bytes) return Fault::report(graphics::msg_image_too_wide, {std::int64_t{width}, std::int64_t{height}});
  const std::size_t pixel_bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> raw(layer_raw_prefix + pixel_bytes, 0);
  put_u32(raw, 0, property_image_bytes);
  put_u32(raw, 4, static_cast<std::uint32_t>(pixel_bytes));
  write_properties(raw, 8, layer, width, height);
  if (pixels && pixel_bytes) std::memcpy(raw.data() + layer_raw_prefix, pixels->data(), pixel_bytes);

  return append_zlib_record(out, kind_layer, 0, raw, 9);
}

Failure decode_layer(std::span<const std::uint8_t> raw, const std::string& name, LayerPixels& out) {
  if (raw.size() < 8) return Fault::report(msg::damaged);
  if (get_u32(raw, 0) != property_image_bytes) return Fault::report(msg::property_size_differs);
  if (raw.size() < layer_raw_prefix) return Fault::report(msg::damaged);
  const std::uint32_t pixel_size = get_u32(raw, 4);
  const auto width = static_cast<std::int32_t>(get_u32(raw, 8 + property_width_offset));
  const auto height = static_cast<std::int32_t>(get_u32(raw, 8 + property_height_offset));
  if (width > graphics::max_pixel_width) {
    Fault f = Fault::report(graphics::msg_image_too_wide, {std::int64_t{width}, std::int64_t{height}});
    f.text = image_too_wide_box(width, height);  // shown before the report
    return f;
  }
  if (width < 1 || height < 1) return Fault::report(msg::damaged);
  if (!graphics::pixel_buffer_bytes(width, height))
    return Fault::report(graphics::msg_no_pixel_memory, {name, std::int64_t{width}, std::int64_t{height}});
  const std::uint64_t expected = std::uint64_t{static_cast<std::uint32_t>(width)} * 4 * static_cast<std::uint32_t>(height);
  if (pixel_size != expected || raw.size() - layer_raw_prefix != expected) return Fault::report(msg::damaged);
  out.width = width;
  out.height = height;
  out.pixels = raw.subspan(layer_raw_prefix, expected);
  return std::nullopt;
}

}  // namespace kivra::save
