// The window command's stacking, flash, drag area, shape and monitor,
// carried out on the platform's windows.
#include <memory>

#include "engine/engine.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/menus_module.h"
#include "engine/modules/scripts_module.h"
#include "engine/modules/windows_module.h"

namespace kivra::engine {

window::PointerMapping WindowsModule::pointer_mapping_of(int window) const {
  if (window == 0) return pointer_mapping();
  platform::Window* w = engine_.window(window);
  const platform::Size s = w ? w->size() : platform::Size{};
  return {0, 0, s.width, s.height, s.width, s.height};
}

std::string WindowsModule::layer_path_of(std::string_view layer) {
  const graphics::ResolvedLayerName name = graphics_.layers().resolve(layer, std::nullopt, scripts_.layer_path());
  return name.ok && !name.is_set ? name.path : std::string();
}

namespace {

const graphics::LayerRecord* layer_at(graphics::LayerTree& layers, const std::string& path) {
  trees::Node* node = path.empty() ? nullptr : layers.find(path, trees::Kind::leaf);
  return node ? graphics::layer_of(*node) : nullptr;
}

}  // namespace

std::optional<window::LayerMask> WindowsModule::layer_mask(const std::string& path) {
  const graphics::LayerRecord* r = layer_at(graphics_.layers(), path);
  const graphics::PixelBuffer* pixels = r ? r->current_pixels() : nullptr;
  if (!pixels) return std::nullopt;
  return window::mask_from_pixels(pixels->data(), pixels->width(), pixels->height(), pixels->stride(), r->has_alpha,
                                  r->x, r->y);
}

bool WindowsModule::on_drag_layer(int window, const std::string& path, int client_x, int client_y) {
  // Asked on every press and pointer move over the window: one pixel is read, as it is now.
  const graphics::LayerRecord* r = layer_at(graphics_.layers(), path);
  const graphics::PixelBuffer* pixels = r ? r->current_pixels() : nullptr;
  if (!pixels) return false;
  const window::PointerMapping m = pointer_mapping_of(window);
  if (window == 0) client_y -= menus_.bar_inset();  // the picture starts below the menu bar
  if (client_x < m.offset_x || client_y < m.offset_y) return false;
  const window::MappedPointer p = window::map_pointer(client_x, client_y, m);
  if (p.outside || p.x >= m.picture_width || p.y >= m.picture_height) return false;
  const std::int64_t x = p.x - r->x, y = p.y - r->y;
  if (x < 0 || y < 0 || x >= pixels->width() || y >= pixels->height()) return false;
  return window::pixel_in_mask(pixels->data(), pixels->width(), pixels->height(), pixels->stride(), r->has_alpha,
                               static_cast<int>(x), static_cast<int>(y));
}

void WindowsModule::set_stacking(int window, window::Stacking stacking) {
  if (platform::Window* w = engine_.window(window))
    w->set_stacking(static_cast<platform::Window::Stacking>(stacking), engine_.main_window());
}

void WindowsModule::flash(int window, window::FlashRequest request) {
  platform::Window* w = engine_.window(window);
  if (!w) return;
  using F = platform::Window::Flash;
  switch (request.kind) {
    case window::FlashKind::none: break;
    case window::FlashKind::stop: w->flash(F::stop, 0); break;
    case window::FlashKind::briefly: w->flash(F::briefly, request.count); break;
    case window::FlashKind::until_focused: w->flash(F::until_focused, 0); break;
  }
}

void WindowsModule::set_drag_area(int window, std::string_view layer) {
  platform::Window* w = engine_.window(window);
  if (!w) return;
  if (layer.empty()) {
    w->set_drag_area(nullptr);
    return;
  }
  std::string path = layer_path_of(layer);
  if (path.empty()) return;
  // The pixels and the mapping are read when pressed: pictures load later, full screen rescales.
  w->set_drag_area([this, window, path = std::move(path)](int x, int y) { return on_drag_layer(window, path, x, y); });
}

void WindowsModule::set_shape(int window, std::string_view layer) {
  if (!engine_.window(window)) return;
  const std::size_t n = static_cast<std::size_t>(window);
  shapes_[n] = layer.empty() ? std::string() : layer_path_of(layer);
  pending_shapes_[n] = layer.empty() ? std::string("/") : shapes_[n];
}

void WindowsModule::reshape(int window) {
  const std::size_t n = static_cast<std::size_t>(window);
  if (!shapes_[n].empty()) pending_shapes_[n] = shapes_[n];
}

void WindowsModule::apply_pending_shapes() {
  for (int n = 0; n < window::window_records; ++n) {
    std::string& path = pending_shapes_[static_cast<std::size_t>(n)];
    platform::Window* w = path.empty() ? nullptr : engine_.window(n);
    if (!w) {
      path.clear();
      continue;
    }
    std::vector<std::uint8_t> inside;
    const platform::Size client = w->size();
    if (path != "/") {
      const std::optional<window::LayerMask> mask = layer_mask(path);
      if (!mask) continue;  // its picture is still loading
      const window::PointerMapping m = pointer_mapping_of(n);
      // The menu bar above the picture stays part of the window.
      const int bar = n == 0 ? menus_.bar_inset() : 0;
      inside.resize(static_cast<std::size_t>(client.width) * static_cast<std::size_t>(client.height));
      for (int y = 0; y < client.height; ++y)
        for (int x = 0; x < client.width; ++x)
          inside[static_cast<std::size_t>(y) * static_cast<std::size_t>(client.width) + static_cast<std::size_t>(x)] =
              y < bar || window::mask_covers(*mask, x, y - bar, m);
    }
    path.clear();
    if (!w->set_shape(inside, client.width, client.height) && engine_.options().verbose)
      engine_.diagnostics() << "kivra: window " << n << " keeps its whole area: this desktop cannot shape it\n";
  }
}

int WindowsModule::monitor() {
  const platform::Window* w = engine_.main_window();
  return w ? w->display_index() : 0;
}

}  // namespace kivra::engine
