#pragma once
// The layer record: what one layer or layer set draws with (position, size,
// opacity, blend mode, filters, mask, pixels) and the change tracking of a
// layer set. Several layer names may share one record.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/layers/pixel_buffer.h"
#include "graphics/layers/rect.h"
#include "base/trees/node.h"

namespace kivra::frame_archive {
class FrameArchive;
}

namespace kivra::graphics {

inline constexpr std::int32_t neutral_tone = 0x808080;
inline constexpr std::int32_t neutral_saturation = 128;
// Longest text a record's text fields take (mask name, Direct3D text).
inline constexpr std::size_t max_record_text = 260;

enum ImageKind : std::uint8_t { image_plain = 0, image_texture = 1, image_emote = 2 };

// The filtered copy's cache key: rebuilt only when one of these changes.
struct FilterKey {
  std::int32_t tone = neutral_tone;
  std::int32_t saturation = neutral_saturation;
  std::uint64_t pixel_version = 0;
  friend bool operator==(const FilterKey&, const FilterKey&) = default;
};

struct LayerRecord {
  // Change tracking (meaningful for layer sets).
  bool is_display_target = false;
  std::int32_t prev_dirty_count = 0;
  std::int32_t dirty_count = 0;
  Rect present_rect;  // everything recomposed since the last present
  Rect dirty_rect;    // area to recompose, in the set's own coordinates
  bool has_dirty = false;
  bool whole_dirty = false;
  bool modified = false;

  std::string mask_name;  // path of the mask layer; empty: no mask
  std::int64_t share_count = 1;
  std::int64_t user_value_1 = 0, user_value_2 = 0;
  std::int64_t x = 0, y = 0;
  std::int32_t saturation = neutral_saturation;  // 0..256
  std::int32_t tone = neutral_tone;              // 0xRRGGBB
  std::int32_t width = 1, height = 1;
  std::int16_t opacity = 256;
  std::int16_t mask_threshold = 256;
  std::int16_t mask_softness = 0;
  bool has_alpha = false;
  std::uint8_t blend_mode = 0;
  bool visible = true;

  // Pixels: the record's own buffer and the filtered copy built from it.
  std::optional<PixelBuffer> owned_pixels;
  std::optional<PixelBuffer> filtered_pixels;
  FilterKey filtered_key;        // what filtered_pixels was built from
  std::uint64_t pixel_version = 0;  // bumped by every write to owned_pixels
  std::int64_t filter_frame = 0;

  std::int32_t image_width = 1, image_height = 1;
  bool shrink_in_place = false;
  std::uint8_t image_kind = image_plain;
  // The frame archive attached to the layer (null: none); it goes with the
  // record, and every name sharing the record sees it.
  std::shared_ptr<const kivra::frame_archive::FrameArchive> frame_archive;

  // Stored for other renderers and read back by the layer commands.
  std::int64_t fine_x = 0, fine_y = 0;
  std::int64_t scale_x = 10000, scale_y = 10000;
  std::int64_t centre_x = 0, centre_y = 0;
  std::int64_t d3d_value_1 = 0, d3d_value_2 = 0, d3d_value_3 = 0;
  float rotation_x = 0, rotation_y = 0, rotation_z = 0;
  std::int32_t d3d_saturation = neutral_saturation;
  std::int32_t d3d_tone = neutral_tone;
  std::uint8_t d3d_flag = 0;
  std::string d3d_text;
  std::int16_t d3d_level = 0;

  bool filters_active() const { return tone != neutral_tone || saturation != neutral_saturation; }
  // The pixels that are drawn: the filtered copy while it matches the
  // filters and pixels, else the owned buffer (null when there is none).
  const PixelBuffer* current_pixels() const {
    if (filters_active() && filtered_pixels && filtered_key == filter_key()) return &*filtered_pixels;
    return owned_pixels ? &*owned_pixels : nullptr;
  }
  FilterKey filter_key() const { return {tone, saturation, pixel_version}; }
  // Call after writing into owned_pixels so the filtered copy is rebuilt.
  void pixels_changed() { ++pixel_version; }
  // The drawn area in the parent's coordinates.
  Rect area() const { return Rect::of_size(x, y, width, height); }
};

// Sets a text field; false (field unchanged) when longer than max_record_text.
bool set_record_text(std::string& field, std::string_view text);

// Replaces the pixels: the new buffer becomes owned and current, the size
// fields follow it and the filtered copy is dropped.
void install_image(LayerRecord& record, PixelBuffer pixels);

// What a layer-tree node carries: its (possibly shared) layer record.
struct LayerNodeRecord : trees::NodeRecord {
  explicit LayerNodeRecord(std::shared_ptr<LayerRecord> r) : record(std::move(r)) {}
  std::shared_ptr<LayerRecord> record;
};

// The record of a layer-tree node, or null for a node without one.
LayerRecord* layer_of(const trees::Node& node);

}  // namespace kivra::graphics
