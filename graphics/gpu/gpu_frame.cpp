#include "graphics/gpu/gpu_frame.h"

#include <algorithm>
#include <cstring>

namespace kivra::graphics::gpu {
namespace {

void copy_area(PixelBuffer& to, const PixelBuffer& from, Rect area) {
  area = area.intersect(
      Rect::of_size(0, 0, std::min(to.width(), from.width()), std::min(to.height(), from.height())));
  if (area.empty()) return;
  const auto x0 = static_cast<int>(area.left);
  const auto w = static_cast<std::size_t>(area.width());
  for (auto y = static_cast<int>(area.top); y <= area.bottom; ++y)
    std::memcpy(to.pixel(x0, y), from.pixel(x0, y), w * 4);
}

}  // namespace

bool GpuFrame::after_compose(GpuRenderer& renderer, LayerTree& tree, trees::Node& set, bool force) {
  LayerRecord* s = layer_of(set);
  if (!s || !s->owned_pixels) return true;
  PixelBuffer& buffer = *s->owned_pixels;
  const Rect whole = Rect::of_size(0, 0, buffer.width(), buffer.height());
  const bool needed = force || GpuRenderer::has_texture_layers(set) || !renderer.screen_layer().empty();
  if (!holds_gpu_ && !needed) return true;
  const bool fresh = !cpu_ || cpu_->width() != buffer.width() || cpu_->height() != buffer.height();
  if (fresh) {
    cpu_ = PixelBuffer::allocate(buffer.width(), buffer.height(), tree.reporter());
    if (!cpu_) return false;
  }
  // While the buffer holds the joined picture only the redrawn area is
  // CPU picture; otherwise all of it is.
  copy_area(*cpu_, buffer, holds_gpu_ && !fresh ? s->present_rect : whole);
  s->modified = true;
  s->present_rect = whole;
  if (!needed) {
    copy_area(buffer, *cpu_, whole);
    holds_gpu_ = false;
    return true;
  }
  if (!renderer.draw(set, &*cpu_) || !renderer.read_back(buffer)) return false;
  holds_gpu_ = true;
  // The screen layer takes the picture when it is the picture's size.
  if (!renderer.screen_layer().empty())
    if (trees::Node* n = tree.find(renderer.screen_layer(), trees::Kind::leaf))
      if (LayerRecord* r = layer_of(*n);
          r && r->owned_pixels && r->owned_pixels->width() == buffer.width() &&
          r->owned_pixels->height() == buffer.height()) {
        copy_area(*r->owned_pixels, buffer, whole);
        r->pixels_changed();
      }
  return true;
}

}  // namespace kivra::graphics::gpu
