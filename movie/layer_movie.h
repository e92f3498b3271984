#pragma once
// A movie decoded into a layer at 30 frames a second from its start time:
// each step decodes only the frame that belongs to the time (a slow machine
// skips frames) and copies it into the target layer's own pixels, within
// the layer's bounds. The target is held by a checked handle: once the
// layer is deleted (or its name given to another layer) the movie stops.
// At the last frame the movie ends and the layer keeps what it showed.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphics/layers/layer_record.h"
#include "graphics/layers/layer_tree.h"
#include "movie/theora_reader.h"

namespace kivra::movie {

// Copies the overlap of a w x h BGRA frame (stride w * 4) into the layer's
// owned pixels and marks them changed; false when the layer has none.
bool copy_frame_into(graphics::LayerRecord& layer, std::span<const std::uint8_t> frame, int width, int height);

class LayerHandle {
public:
  LayerHandle() = default;
  // Null when the node carries no layer record.
  static LayerHandle of(trees::Node& node, std::string path);
  // The node while it still names the same layer record, else null.
  trees::Node* find(graphics::LayerTree& tree) const;
  const std::string& path() const { return path_; }

private:
  std::string path_;
  std::weak_ptr<graphics::LayerRecord> record_;
};

class LayerMovie {
public:
  // Opens the movie (null with `error` set when the file cannot be read).
  static std::unique_ptr<LayerMovie> open(std::span<const std::uint8_t> file, std::string& error);

  // Starts playing into the layer at `now` and shows frame 0.
  void play(LayerHandle target, std::uint32_t now, graphics::LayerTree& tree);
  // One frame step; false when the movie has ended or lost its layer.
  bool step(std::uint32_t now, graphics::LayerTree& tree);

  const TheoraReader& reader() const { return *reader_; }
  std::uint32_t current_frame() const { return current_; }

private:
  explicit LayerMovie(std::unique_ptr<TheoraReader> r) : reader_(std::move(r)) {}
  std::unique_ptr<TheoraReader> reader_;
  LayerHandle target_;
  std::uint32_t start_ = 0;
  std::uint32_t current_ = 0;
};

}  // namespace kivra::movie
