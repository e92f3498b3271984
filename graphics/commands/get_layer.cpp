// get_layer: reads one property of a layer or layer set into a variable;
// the first selector supplied (in a fixed order) decides what.
#include <algorithm>

#include "graphics/commands/command_support.h"
#include "graphics/commands/update_rules.h"
#include "graphics/layers/rect.h"

namespace kivra::graphics::layer_commands {
namespace {

constexpr vm::Command command = vm::Command::get_layer;
namespace ids = vm::args::get_layer;

// clang-format off
enum Arg : std::uint8_t {
  s_exists = ids::exists, s_visible = ids::visible, s_opacity = ids::opacity, s_x = ids::x, s_y = ids::y,
  s_order = ids::order, s_mask_threshold = ids::mask_threshold, s_mask_name = ids::mask_name,
  s_mask_softness = ids::mask_softness, s_blend = ids::blend, s_width = ids::width, s_height = ids::height,
  s_scale_x = ids::scale_x, s_scale_y = ids::scale_y, s_gpu_value_1 = ids::d3d_value1,
  s_gpu_value_2 = ids::d3d_value2, s_gpu_value_3 = ids::d3d_value3, s_image_kind = ids::image_kind,
  s_colour_at = ids::colour_at, s_alpha_at = ids::alpha_at, s_pixel_at = ids::pixel_at,
  s_layer_colour_at = ids::layer_colour_at, s_opaque_bounds = ids::opaque_bounds, s_user_1 = ids::user1,
  s_user_2 = ids::user2, s_find_child = ids::find_child, s_child_count = ids::child_count,
  s_child_name = ids::child_name, s_child_is_set = ids::child_is_set,
  a_position = ids::position, a_result = ids::var, a_px = ids::px, a_py = ids::py,
};
// clang-format on

std::uint32_t pixel_value(const std::uint8_t* p) {
  // The first byte lands lowest: bytes 10 20 30 FF (hex) give 0xFF302010. The fourth is widened to
  // unsigned before the shift, since 128 or more shifted by 24 does not fit a signed int.
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

// The child at position k counted from the top (1 = drawn last).
trees::Node* child_from_top(const trees::Node& set, std::int64_t k) {
  trees::Node* c = set.last_child();
  // Stops at null when k exceeds the number of children; k of 1 or less gives the last child.
  for (std::int64_t i = 1; c && i < k; ++i)
    c = c->previous();
  return c;
}

// Gives the position from the top of the first child that matches every search value supplied, 0
// when none was supplied and -1 when nothing matches. The position is absolute, not relative to
// the start: starting at 2 with the match one child further down gives 3, so a script can resume
// from 4.
std::int64_t find_child(const vm::DecodedArguments& a, const trees::Node& set) {
  if (!a.given(s_user_1) && !a.given(s_user_2)) return 0;
  const std::int64_t n = static_cast<std::int64_t>(set.child_count());
  const std::int64_t p = std::max<std::int64_t>(1, a.integer(a_position, 1));
  if (p > n) return -1;
  std::int64_t k = p;
  for (trees::Node* c = child_from_top(set, p); c; c = c->previous(), ++k) {
    const LayerRecord* r = layer_of(*c);
    // Children without a record are passed over but still counted, so k stays usable as a position
    // for the other child selectors.
    if (!r) continue;
    if (a.given(s_user_1) && r->user_value_1 != a.integer(s_user_1)) continue;
    if (a.given(s_user_2) && r->user_value_2 != a.integer(s_user_2)) continue;
    return k;
  }
  return -1;
}

// The pixel under a point of window 0..3, or nothing (the result is -1).
std::optional<std::uint32_t> window_point(vm::Vm& vm, LayerContext& ctx, trees::Node& node,
                                          std::uint8_t selector) {
  const vm::DecodedArguments& a = vm.args();
  // The selector's own value is the window number, so 7 is taken as window 3.
  const int window = static_cast<int>(std::clamp<std::int64_t>(a.integer(selector), 0, 3));
  WindowPoint point;
  if (a.given(a_px) && a.given(a_py)) {
    point = {a.integer(a_px), a.integer(a_py)};
  } else {
    // With one coordinate missing the mouse supplies it, so without a mouse position there is no
    // result even if the other was given.
    const auto mouse = ctx.mouse_position ? ctx.mouse_position(window) : std::nullopt;
    if (!mouse) return std::nullopt;
    point = *mouse;
    if (a.given(a_px)) point.x = a.integer(a_px);
    if (a.given(a_py)) point.y = a.integer(a_py);
  }
  // If neither source gives a size, it stays 0 by 0 and every point counts as outside.
  std::int64_t sw = 0, sh = 0;
  if (ctx.screen_size) {
    std::tie(sw, sh) = ctx.screen_size(window);
  } else if (const LayerRecord* root = layer_of(ctx.tree.root())) {
    sw = root->width;
    sh = root->height;
  }
  if (point.x < 0 || point.y < 0 || point.x >= sw || point.y >= sh) return std::nullopt;
  std::int64_t ax = 0, ay = 0;
  // Layer positions are relative to their parent, so the sum up the tree gives the screen
  // position. The root's own offset is left out.
  for (trees::Node* n = &node; n && n != &ctx.tree.root(); n = n->parent()) {
    if (const LayerRecord* r = layer_of(*n)) {
      ax = saturating_add(ax, r->x);
      ay = saturating_add(ay, r->y);
    }
  }
  const LayerRecord& r = *layer_of(node);
  const PixelBuffer* pixels = r.current_pixels();
  if (!pixels) return std::nullopt;
  // The smaller of layer and buffer size is used, because the two can differ and the lookup below
  // must stay within the buffer.
  const Rect area = Rect::of_size(ax, ay, std::min(r.width, pixels->width()),
                                  std::min(r.height, pixels->height()));
  if (point.x < area.left || point.x > area.right || point.y < area.top || point.y > area.bottom)
    return std::nullopt;
  // Back to the layer's own pixels: with ax at 100, a point at 130 reads column 30.
  return pixel_value(pixels->pixel(static_cast<int>(point.x - ax), static_cast<int>(point.y - ay)));
}

// Finds the outermost row or column holding a pixel whose alpha is strictly above the threshold,
// in the layer's own coordinates. The outer loop runs along the asked direction, so the first hit
// is the extreme one. With opaque columns 3 to 7, component 3 gives 3 and component 4 gives 7; the
// far edge is inclusive, so the width is 7 - 3 + 1 = 5.
std::int64_t opaque_bounds(const LayerRecord& r, std::int64_t threshold, std::int64_t component) {
  const PixelBuffer* pixels = r.current_pixels();
  if (!pixels) return -1;
  const int w = std::min(r.width, pixels->width()), h = std::min(r.height, pixels->height());
  auto opaque = [&](int x, int y) { return pixels->pixel(x, y)[3] > threshold; };
  // Scan inwards from the asked edge and stop at the first hit.
  switch (component) {
    case 1:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (opaque(x, y)) return y;
      return -1;
    case 2:
      for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
          if (opaque(x, y)) return y;
      return -1;
    case 3:
      for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
          if (opaque(x, y)) return x;
      return -1;
    case 4:
      for (int x = w - 1; x >= 0; --x)
        for (int y = 0; y < h; ++y)
          if (opaque(x, y)) return x;
      return -1;
    // Any other component only tells whether such a pixel exists: 0 if so, -1 if not.
    default:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (opaque(x, y)) return 0;
      return -1;
  }
}

}  // namespace

int get_layer(vm::Vm& vm, LayerContext& ctx) {
  if (!vm.decode_arguments(command)) return -1;
  const vm::DecodedArguments& a = vm.args();
  Address at = address_of(vm, ctx);
  if (!at.ok) return -1;
  const ResultVariable out = result_variable(vm, a_result);
  if (!out.valid) return 0;
  auto number = [&](std::int64_t v) {
    return vm.store_integer(out.variable, out.element, v) ? 0 : -1;
  };
  const LayerRecord* found = at.node ? layer_of(*at.node) : nullptr;
  if (!found) return vm.store_zero(out.variable, out.element) ? 0 : -1;
  const LayerRecord& r = *found;
  trees::Node& node = *at.node;
  const bool set = node.is_group();
  const std::int64_t children = static_cast<std::int64_t>(node.child_count());
  const std::int64_t position = a.integer(a_position);
  const bool position_ok = a.given(a_position) && position >= 1 && position <= children;

  if (a.given(s_exists)) return number(1);
  if (a.given(s_visible)) return number(r.visible ? 1 : 0);
  if (a.given(s_opacity)) return number(r.opacity);
  if (a.given(s_mask_threshold)) return number(r.mask_threshold);
  if (a.given(s_mask_name)) return vm.store_text(out.variable, out.element, r.mask_name) ? 0 : -1;
  if (a.given(s_mask_softness)) return number(r.mask_softness);
  if (a.given(s_x)) return number(r.x);
  if (a.given(s_y)) return number(r.y);
  if (a.given(s_order)) return number(node.key());
  if (a.given(s_blend)) return number(r.blend_mode);
  if (a.given(s_width)) return number(r.width);
  if (a.given(s_height)) return number(r.height);
  if (a.given(s_scale_x)) return number(r.scale_x);
  if (a.given(s_scale_y)) return number(r.scale_y);
  if (a.given(s_gpu_value_1)) return number(r.d3d_value_1);
  if (a.given(s_gpu_value_2)) return number(r.d3d_value_2);
  if (a.given(s_gpu_value_3)) return number(r.d3d_value_3);
  if (a.given(s_image_kind)) return number(r.image_kind);
  if (a.given(s_find_child) && set) return number(find_child(a, node));
  if (a.given(s_user_1)) return number(r.user_value_1);
  if (a.given(s_user_2)) return number(r.user_value_2);
  if (a.given(s_child_count) && set) return number(children);
  if (a.given(s_child_name) && set && position_ok) {
    trees::Node* c = child_from_top(node, position);
    return vm.store_text(out.variable, out.element, c ? c->name() : std::string()) ? 0 : -1;
  }
  if (a.given(s_child_is_set) && set && position_ok) {
    trees::Node* c = child_from_top(node, position);
    return number(c && c->is_group() ? 1 : 0);
  }
  for (std::uint8_t s : {s_colour_at, s_alpha_at, s_pixel_at}) {
    if (!a.given(s)) continue;
    const auto p = window_point(vm, ctx, node, s);
    if (!p) return number(-1);
    if (s == s_colour_at) return number(*p & 0xFFFFFF);
    if (s == s_alpha_at) return number(*p >> 24);
    return number(*p);
  }
  if (a.given(s_layer_colour_at)) {
    if (!a.given(a_px) || !a.given(a_py))
      return fail(vm, layer_msg::needs_coordinates, {vm.command_name(command)});
    const std::int64_t x = a.integer(a_px), y = a.integer(a_py);
    const PixelBuffer* pixels = r.current_pixels();
    if (!pixels || x < 0 || y < 0 || x >= std::min(r.width, pixels->width()) ||
        y >= std::min(r.height, pixels->height()))
      return number(-1);
    return number(pixel_value(pixels->pixel(static_cast<int>(x), static_cast<int>(y))) & 0xFFFFFF);
  }
  if (a.given(s_opaque_bounds)) return number(opaque_bounds(r, a.integer(a_py), a.integer(a_px)));
  return number(0);
}

}  // namespace kivra::graphics::layer_commands
