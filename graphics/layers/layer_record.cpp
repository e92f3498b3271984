/*
 * Small helpers that change a layer record's text or pixels, and find the record behind a tree
 * node.
 */
#include "graphics/layers/layer_record.h"

namespace kivra::graphics {

bool set_record_text(std::string& field, std::string_view text) {
  if (text.size() > max_record_text) return false;
  field.assign(text);
  return true;
}

// The sizes are read before the buffer is moved away, and the version bump makes an older filter
// key stop matching.
void install_image(LayerRecord& record, PixelBuffer pixels) {
  record.width = record.image_width = pixels.width();
  record.height = record.image_height = pixels.height();
  record.owned_pixels.emplace(std::move(pixels));
  record.filtered_pixels.reset();
  record.filter_frame = 0;
  record.pixels_changed();
}

LayerRecord* layer_of(const trees::Node& node) {
  auto* r = dynamic_cast<LayerNodeRecord*>(node.record());
  return r ? r->record.get() : nullptr;
}

}  // namespace kivra::graphics
