#pragma once
// One frame of GPU drawing joined with the CPU compositor: the compositor
// draws the plain layers into the display target's buffer (only where
// something changed), the renderer draws that picture with the texture
// layers over it and the joined picture goes back into the buffer, which
// presentation and the screenshot read. Since the buffer then no longer
// holds the CPU picture, a copy of it is kept here and brought up to date
// from the area the compositor redrew (the set's present rectangle). When
// the last texture layer goes, the CPU picture is put back.
#include <optional>

#include "graphics/gpu/gpu_renderer.h"
#include "graphics/layers/layer_tree.h"
#include "graphics/layers/pixel_buffer.h"

namespace kivra::graphics::gpu {

class GpuFrame {
public:
  // After the composition of `set` (window 0's display target). `force`:
  // a redraw was asked for. False when the renderer failed to draw.
  bool after_compose(GpuRenderer& renderer, LayerTree& tree, trees::Node& set, bool force);
  // True while the set's buffer holds the joined picture.
  bool holds_gpu_picture() const { return holds_gpu_; }

private:
  std::optional<PixelBuffer> cpu_;
  bool holds_gpu_ = false;
};

}  // namespace kivra::graphics::gpu
