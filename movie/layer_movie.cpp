#include "movie/layer_movie.h"

#include <algorithm>
#include <cstring>

#include "movie/movie_laws.h"

namespace kivra::movie {

bool copy_frame_into(graphics::LayerRecord& layer, std::span<const std::uint8_t> frame, int width, int height) {
  if (!layer.owned_pixels) return false;
  graphics::PixelBuffer& to = *layer.owned_pixels;
  const int w = std::min(width, to.width()), h = std::min(height, to.height());
  if (w <= 0 || h <= 0 || frame.size() < static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height))
    return false;
  const std::size_t from_stride = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(to.row(y), frame.data() + from_stride * static_cast<std::size_t>(y), static_cast<std::size_t>(w) * 4);
  layer.pixels_changed();
  return true;
}

LayerHandle LayerHandle::of(trees::Node& node, std::string path) {
  LayerHandle h;
  auto* r = dynamic_cast<graphics::LayerNodeRecord*>(node.record());
  if (!r || !r->record) return h;
  h.path_ = std::move(path);
  h.record_ = r->record;
  return h;
}

trees::Node* LayerHandle::find(graphics::LayerTree& tree) const {
  const std::shared_ptr<graphics::LayerRecord> held = record_.lock();
  if (!held) return nullptr;
  trees::Node* node = tree.find(path_, trees::Kind::leaf);
  if (!node || graphics::layer_of(*node) != held.get()) return nullptr;
  return node;
}

std::unique_ptr<LayerMovie> LayerMovie::open(std::span<const std::uint8_t> file, std::string& error) {
  std::unique_ptr<TheoraReader> reader = TheoraReader::open(file, error);
  if (!reader) return nullptr;
  return std::unique_ptr<LayerMovie>(new LayerMovie(std::move(reader)));
}

void LayerMovie::play(LayerHandle target, std::uint32_t now, graphics::LayerTree& tree) {
  target_ = std::move(target);
  start_ = now;
  current_ = 0;
  step(now, tree);
}

bool LayerMovie::step(std::uint32_t now, graphics::LayerTree& tree) {
  trees::Node* node = target_.find(tree);
  if (!node) return false;
  current_ = layer_movie_frame(now - start_);
  if (current_ >= static_cast<std::uint32_t>(reader_->frame_count())) return false;
  if (reader_->decode(static_cast<int>(current_))) {
    graphics::LayerRecord* layer = graphics::layer_of(*node);
    if (layer && copy_frame_into(*layer, reader_->pixels(), reader_->width(), reader_->height()))
      tree.mark_layer_changed(*node);
  }
  return true;
}

}  // namespace kivra::movie
