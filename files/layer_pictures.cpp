#include "files/layer_pictures.h"

namespace kivra::files {

ImageView image_of(const graphics::LayerRecord& record) {
  ImageView view;
  const graphics::PixelBuffer* pixels = record.current_pixels();
  if (!pixels) return view;
  view.width = pixels->width();
  view.height = pixels->height();
  view.pixels = pixels->data();
  view.stride = pixels->stride();
  view.has_alpha = record.has_alpha;
  return view;
}

LayerImage find_layer_image(graphics::LayerTree& tree, std::string_view current_layer_path,
                            std::string_view name, std::optional<std::int64_t> number) {
  LayerImage out;
  graphics::ResolvedLayerName resolved = tree.resolve(name, number, current_layer_path);
  if (!resolved.ok) {
    out.found = LayerImage::Found::path_error;
    return out;
  }
  out.path = resolved.path;
  trees::Node* node = tree.find(resolved.path, trees::Kind::leaf);
  const graphics::LayerRecord* record = node ? graphics::layer_of(*node) : nullptr;
  if (!record) return out;
  out.found = LayerImage::Found::yes;
  out.image = image_of(*record);
  return out;
}

}  // namespace kivra::files
