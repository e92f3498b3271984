// set_layer: creates a layer or layer set and sets any of its properties,
// in a fixed order of steps (later steps see what earlier ones did).
#include <cmath>

#include "graphics/commands/command_support.h"
#include "graphics/commands/layer_images.h"
#include "graphics/commands/update_rules.h"

namespace kivra::graphics::layer_commands {
namespace {

constexpr vm::Command command = vm::Command::set_layer;
namespace ids = vm::args::set_layer;

// clang-format off
enum Arg : std::uint8_t {
  a_name = ids::name, a_number = ids::number, a_visible = ids::visible, a_opacity = ids::opacity,
  a_x = ids::x, a_y = ids::y, a_order = ids::order, a_saturation = ids::saturation, a_tone = ids::tone,
  a_width = ids::width, a_height = ids::height, a_texture_slot = ids::texture, a_as_texture = ids::as_texture,
  a_screen_layer = ids::screen_layer, a_redraw = ids::redraw, a_fine_x = ids::fine_x, a_fine_y = ids::fine_y,
  a_scale_x = ids::scale_x, a_scale_y = ids::scale_y, a_rotation_x = ids::rotation_x,
  a_rotation_y = ids::rotation_y, a_rotation_z = ids::rotation_z, a_centre_x = ids::centre_x,
  a_centre_y = ids::centre_y, a_gpu_value_1 = ids::d3d_value1, a_gpu_value_2 = ids::d3d_value2,
  a_gpu_value_3 = ids::d3d_value3, a_gpu_saturation = ids::d3d_saturation, a_gpu_tone = ids::d3d_tone,
  a_gpu_flag = ids::d3d_flag, a_gpu_text = ids::d3d_text, a_gpu_level = ids::d3d_level,
  a_shrink = ids::shrink_in_place, a_file = ids::file, a_share = ids::share, a_alpha_source = ids::alpha_source,
  a_mask_threshold = ids::mask_threshold, a_mask_name = ids::mask_name, a_mask_number = ids::mask_number,
  a_mask_softness = ids::mask_softness, a_blend = ids::blend, a_user_1 = ids::user1, a_user_2 = ids::user2,
};
// clang-format on

constexpr UpdateBounds byte_range{0, 256};
// apply_update treats the maximum as inclusive: under byte_range, adding 20 to 250 gives 256,
// which update then fits to the field's type.
constexpr UpdateBounds tone_range{0, 0x1000000};
// The largest 32-bit signed value, so a checked height survives the cast in resize_set.
constexpr std::int64_t max_height = 0x7FFFFFFF;

// Carries one set_layer call. It keeps references to the Vm, the context and the decoded
// arguments, so decoding must come before construction and the object must not outlive the call.
// The steps collect in changed_ whether the picture needs redrawing, and the end of run acts on
// it.
class SetLayer {
public:
  SetLayer(vm::Vm& vm, LayerContext& ctx) : vm_(vm), ctx_(ctx), a_(vm.args()) {}

  int run();

private:
  std::uint8_t op(std::uint8_t n) const {
    const compiled::ArgumentRecord* r = a_.record(n);
    return r ? r->op : 0;
  }
  // Combines the argument with the current value under the argument's own operator, so a script
  // can add to a property as well as assign it.
  std::int64_t updated(std::uint8_t n, UpdateRule rule, std::int64_t current,
                       UpdateBounds b = {}) const {
    return apply_update(rule, op(n), current, a_.integer(n), b);
  }
  // Applies an argument to an integer field; true when the value changed.
  template <class T>
  bool update(std::uint8_t n, T& field, UpdateRule rule, UpdateBounds b = {}) {
    if (!a_.given(n)) return false;
    // The sum is done in 64 bits and fitted to the field's type before the comparison. A value
    // that ends up equal to the old one therefore counts as no change.
    const T v = saturate_to<T>(updated(n, rule, static_cast<std::int64_t>(field), b));
    const bool differs = v != field;
    field = v;
    return differs;
  }
  bool update_rotation(std::uint8_t n, float& field) {
    if (!a_.given(n)) return false;
    // The angle goes through a whole number, so its fraction is dropped before the operator
    // applies: 10.5 with 5 added gives 15.
    const float v = static_cast<float>(updated(n, UpdateRule::plain, float_to_i64(field)));
    const bool differs = v != field;
    field = v;
    return differs;
  }
  int report(int number, std::initializer_list<ReportArg> args) { return fail(vm_, number, args); }
  std::string arg_name(std::uint8_t n) const { return vm_.argument_name(command, n); }
  // The length counts bytes, not characters, and max_record_text itself still fits. Reports on
  // failure, so callers just return -1.
  bool text_fits(std::uint8_t n, std::size_t length) {
    if (length <= max_record_text) return true;
    report(layer_msg::text_too_long,
           {vm_.command_name(command), arg_name(n), static_cast<std::int64_t>(length),
            static_cast<std::int64_t>(max_record_text)});
    return false;
  }
  void mark_changed(trees::Node& node) {
    if (node.is_group())
      ctx_.tree.mark_set_changed(node);
    else
      ctx_.tree.mark_layer_changed(node);
  }
  // The area a node shows now is to be redrawn (before it moves or goes).
  void mark_old_area(trees::Node& node) {
    ctx_.tree.mark_layer_changed(node);
    // A pass-through set has no area of its own: its children show it.
    if (node.is_group()) ctx_.tree.mark_set_changed(node);
  }
  // The argument number selects both the upper limit and the name in the report. Sets pass a
  // minimum of 0, as a zero side makes them pass-through, and canvases pass 1.
  bool check_size(std::uint8_t n, std::int64_t v, std::int64_t min) {
    const std::int64_t max = n == a_width ? max_pixel_width : max_height;
    if (v >= min && v <= max) return true;
    report(layer_msg::check_range, {vm_.command_name(command), arg_name(n), v, min, max});
    return false;
  }
  int create(Address& at, std::int64_t key, bool has_key);
  int resize_set(trees::Node& node, LayerRecord& r);
  int move(trees::Node& node, LayerRecord& r);

  vm::Vm& vm_;
  LayerContext& ctx_;
  const vm::DecodedArguments& a_;
  bool changed_ = false;
};

int SetLayer::create(Address& at, std::int64_t key, bool has_key) {
  const bool file = a_.given(a_file), share = a_.given(a_share);
  if (!at.resolved.is_set) {
    if (!file && !share) {
      if (vm_.shared().option_flags[static_cast<std::size_t>(command)] == 0) return 0;
      return report(layer_msg::no_such_layer, {at.name});
    }
    if (!has_key) return report(layer_msg::no_order_key, {vm_.command_name(command)});
    if (file) {
      at.node = ctx_.tree.create_layer(at.resolved.path, key);
    } else {
      const ResolvedLayerName other =
          ctx_.tree.resolve(a_.text(a_share), std::nullopt, ctx_.current_layer_path());
      if (!other.ok) return -1;
      trees::Node* source = other.is_set ? nullptr : ctx_.tree.find(other.path, trees::Kind::leaf);
      if (!source) {
        return report(layer_msg::no_such_named_layer,
                      {vm_.command_name(command), std::string(a_.text(a_share))});
      }
      at.node = ctx_.tree.create_shared_layer(at.resolved.path, key, *source);
      // A new name shows the shared pixels at once: its area is redrawn.
      changed_ = at.node != nullptr;
    }
    return at.node ? 0 : -1;
  }
  if (file || share) return report(layer_msg::set_holds_no_image, {});
  if (!a_.given(a_width) || !a_.given(a_height) || !has_key) return 0;
  const std::int64_t w = a_.integer(a_width), h = a_.integer(a_height);
  if (!check_size(a_width, w, 0) || !check_size(a_height, h, 0)) return -1;
  at.node = ctx_.tree.create_layer_set(at.resolved.path, key, w, h);
  if (!at.node) return -1;
  changed_ = true;
  return 0;
}

// A set's new size: validated and allocated first, the fields follow only
// a buffer that backs them. A zero side releases the buffer (pass-through).
int SetLayer::resize_set(trees::Node& node, LayerRecord& r) {
  // A side that is not given keeps its value: a 640 x 480 set given only width 320 becomes 320 x
  // 480.
  const std::int64_t w = a_.given(a_width) ? a_.integer(a_width) : r.width;
  const std::int64_t h = a_.given(a_height) ? a_.integer(a_height) : r.height;
  if (!check_size(a_width, w, 0) || !check_size(a_height, h, 0)) return -1;
  // Marked while the record still has its old size, so the area it covered is included.
  ctx_.tree.mark_layer_changed(node);
  if (w > 0 && h > 0) {
    if (r.owned_pixels) {
      if (!r.owned_pixels->resize(w, h, ctx_.tree.reporter())) return -1;
    } else {
      auto b = PixelBuffer::allocate(w, h, ctx_.tree.reporter());
      if (!b) return -1;
      r.owned_pixels.emplace(std::move(*b));
    }
    // The filtered copy was made from the old pixels and no longer matches the buffer.
    r.filtered_pixels.reset();
    r.pixels_changed();
  } else {
    r.owned_pixels.reset();
    r.filtered_pixels.reset();
  }
  // Reached only once the buffer step has succeeded. With a zero side the other one is still kept,
  // so 0 x 480 is stored as given with no buffer behind it.
  r.width = r.image_width = static_cast<std::int32_t>(w);
  r.height = r.image_height = static_cast<std::int32_t>(h);
  if (w > 0 && h > 0) {
    // Everything in the new buffer counts as dirty, and this is set before the compositor is asked
    // to fill it.
    r.whole_dirty = r.has_dirty = true;
    r.dirty_rect = Rect::of_size(0, 0, w, h);
    ctx_.tree.mark_set_changed(node);
    if (ctx_.compositor && !ctx_.compositor->compose_own_buffer(node)) return -1;
  }
  changed_ = true;
  return 0;
}

// Keeps each coordinate in two linked forms, whole pixels and hundredths of a pixel. Writing one
// form recomputes the other.
int SetLayer::move(trees::Node& node, LayerRecord& r) {
  struct Step {
    std::uint8_t arg;
    bool fine;
    std::int64_t& pixels;
    std::int64_t& hundredths;
  } steps[] = {{a_x, false, r.x, r.fine_x},
               {a_fine_x, true, r.x, r.fine_x},
               {a_y, false, r.y, r.fine_y},
               {a_fine_y, true, r.y, r.fine_y}};
  // The order counts, because a fine step starts from what the pixel step left. With x set to 12
  // and 50 added to the fine value, the first step stores 1200 hundredths and the second 1250,
  // which leaves x at 12.
  for (const Step& s : steps) {
    if (!a_.given(s.arg)) continue;
    const std::int64_t current = s.fine ? s.hundredths : s.pixels;
    const std::int64_t v = updated(s.arg, UpdateRule::plain, current);
    // An equal value skips the recomputation too: setting x to 5 while the hundredths hold 525
    // keeps the 25.
    if (v == current) continue;
    // Must precede the assignment, since the old area can no longer be found from the new
    // position. With a GPU renderer active this marking is left out.
    if (!ctx_.gpu) mark_old_area(node);
    if (s.fine) {
      s.hundredths = v;
      // Division rounds toward zero, so -150 hundredths gives pixel -1.
      s.pixels = v / 100;
    } else {
      s.pixels = v;
      // Wraps on overflow, as a script may pass a coordinate too large to multiply by 100.
      s.hundredths = wrapping_mul(v, 100);
    }
    changed_ = true;
  }
  return 0;
}

int SetLayer::run() {
  // 1. The address.
  Address at = address_of(vm_, ctx_);
  if (!at.ok) return -1;
  // 2-3. Sizes and the order key.
  const bool has_key = a_.given(a_order) || a_.given(a_number);
  std::int64_t key = a_.integer(a_number);
  if (a_.given(a_order)) {
    key = updated(a_order, UpdateRule::floor_bounded, at.node ? at.node->key() : 1, {1});
    if (at.node) {
      ctx_.tree.change_draw_order(*at.node, key);
      changed_ = true;
    }
  }
  // 4. Creation.
  const bool created = !at.node;
  if (created) {
    if (create(at, key, has_key) != 0) return -1;
    if (!at.node) return 0;
  }
  trees::Node& node = *at.node;
  LayerRecord* record = layer_of(node);
  if (!record) return 0;
  LayerRecord& r = *record;
  const bool is_set = node.is_group();

  // 5. The image file.
  bool file_loaded = false;
  if (a_.given(a_file)) {
    if (is_set) return report(layer_msg::set_holds_no_image, {});
    ctx_.tree.mark_layer_changed(node);
    const std::string_view file = a_.text(a_file);
    if (!(ctx_.load_image ? ctx_.load_image(r, file) : install_placeholder(r, vm_.reporter()))) {
      vm_.request_quit();
      return -1;
    }
    file_loaded = changed_ = true;
  }
  // 6. Alpha from another layer's blue channel.
  if (a_.given(a_alpha_source) && !a_.text(a_alpha_source).empty()) {
    const ResolvedLayerName m =
        ctx_.tree.resolve(a_.text(a_alpha_source), std::nullopt, ctx_.current_layer_path());
    if (!m.ok) return -1;
    trees::Node* mask = m.is_set ? nullptr : ctx_.tree.find(m.path, trees::Kind::leaf);
    if (mask && layer_of(*mask)) {
      if (mask_to_alpha(r, *layer_of(*mask)) == MaskToAlphaResult::size_mismatch) {
        if (ctx_.message_box) ctx_.message_box(mask_size_text);
        vm_.request_quit();
        return -1;
      }
    }
  }
  // 7. The mask name.
  if (a_.given(a_mask_name)) {
    std::string name(a_.text(a_mask_name));
    if (a_.given(a_mask_number)) name = numbered_layer_name(name, a_.integer(a_mask_number));
    if (!text_fits(a_mask_name, name.size())) return -1;
    r.mask_name = std::move(name);
  }
  // 8. Visibility (marked with the old value).
  if (a_.given(a_visible)) {
    const bool v = a_.integer(a_visible) != 0;
    if (v != r.visible) {
      mark_changed(node);
      r.visible = v;
      changed_ = true;
    }
  }
  // 9. Opacity.
  if (update(a_opacity, r.opacity, UpdateRule::bounded, byte_range)) {
    mark_changed(node);
    changed_ = true;
  }
  // 10. Position.
  move(node, r);
  // 11. Filters.
  changed_ |= update(a_tone, r.tone, UpdateRule::bounded, tone_range);
  changed_ |= update(a_saturation, r.saturation, UpdateRule::bounded, byte_range);
  // 12. Size.
  if (a_.given(a_width) || a_.given(a_height)) {
    if (is_set) {
      // A set created just now already has the size.
      if (!created && resize_set(node, r) != 0) return -1;
    } else if (file_loaded) {
      if (!a_.given(a_width) || !a_.given(a_height))
        return report(layer_msg::canvas_needs_both, {vm_.command_name(command)});
      const std::int64_t w = a_.integer(a_width), h = a_.integer(a_height);
      if (!check_size(a_width, w, 1) || !check_size(a_height, h, 1)) return -1;
      ctx_.tree.mark_layer_changed(node);
      if (!change_canvas(r, w, h, ctx_.tree.reporter())) return -1;
      changed_ = true;
    } else {
      changed_ = true;  // the sizes alone change nothing but still count
    }
  }
  // 13. Mask settings and blend mode.
  changed_ |= update(a_mask_threshold, r.mask_threshold, UpdateRule::bounded, byte_range);
  if (a_.given(a_mask_softness)) {
    const auto v = saturate_to<std::int16_t>(a_.integer(a_mask_softness));
    changed_ |= v != r.mask_softness;
    r.mask_softness = v;
  }
  if (a_.given(a_blend)) {
    // Only modes the blend tables hold may reach them.
    const std::int64_t mode = a_.integer(a_blend);
    if (mode < 0 || mode > 18)
      return report(layer_msg::check_range, {vm_.command_name(command), arg_name(a_blend), mode,
                                             std::int64_t{0}, std::int64_t{18}});
    changed_ |= mode != r.blend_mode;
    r.blend_mode = static_cast<std::uint8_t>(mode);
  }
  // 14-15. The GPU renderer's texture and screen layer.
  if (ctx_.gpu && a_.given(a_as_texture) && a_.integer(a_as_texture) == 1) {
    if (r.image_kind == image_plain) r.image_kind = image_texture;
    if (!ctx_.gpu->create_texture(r, wrapping_sub(a_.integer(a_texture_slot), 1))) return -1;
    changed_ = true;
  }
  if (ctx_.gpu && a_.given(a_screen_layer)) {
    if (a_.integer(a_screen_layer) == 1)
      ctx_.gpu->set_screen_layer(at.resolved.path);
    else if (a_.integer(a_screen_layer) == 0)
      ctx_.gpu->set_screen_layer("");
  }
  // 16. Values kept for the GPU renderer.
  changed_ |= update(a_scale_x, r.scale_x, UpdateRule::plain);
  changed_ |= update(a_scale_y, r.scale_y, UpdateRule::plain);
  changed_ |= update_rotation(a_rotation_x, r.rotation_x);
  changed_ |= update_rotation(a_rotation_y, r.rotation_y);
  changed_ |= update_rotation(a_rotation_z, r.rotation_z);
  changed_ |= update(a_centre_x, r.centre_x, UpdateRule::plain);
  changed_ |= update(a_centre_y, r.centre_y, UpdateRule::plain);
  changed_ |= update(a_gpu_value_1, r.d3d_value_1, UpdateRule::plain);
  changed_ |= update(a_gpu_value_2, r.d3d_value_2, UpdateRule::plain);
  changed_ |= update(a_gpu_value_3, r.d3d_value_3, UpdateRule::plain);
  changed_ |= update(a_gpu_saturation, r.d3d_saturation, UpdateRule::bounded, byte_range);
  changed_ |= update(a_gpu_tone, r.d3d_tone, UpdateRule::bounded, tone_range);
  if (a_.given(a_gpu_flag)) {
    const auto v = static_cast<std::uint8_t>(a_.integer(a_gpu_flag));
    changed_ |= v != r.d3d_flag;
    r.d3d_flag = v;
  }
  changed_ |= update(a_gpu_level, r.d3d_level, UpdateRule::bounded, byte_range);
  if (a_.given(a_shrink)) {
    const std::int64_t v = updated(a_shrink, UpdateRule::bounded, r.shrink_in_place, {0, 1});
    changed_ |= (v != 0) != r.shrink_in_place;
    r.shrink_in_place = v != 0;
  }
  if (a_.given(a_gpu_text)) {
    if (!text_fits(a_gpu_text, a_.text(a_gpu_text).size())) return -1;
    r.d3d_text = std::string(a_.text(a_gpu_text));
    changed_ = true;
  }
  // 17. A GPU redraw request.
  if (ctx_.gpu && a_.given(a_redraw)) {
    ctx_.gpu->redraw();
    changed_ = true;
  }
  // 18. Numbers for the scripts: never a change.
  update(a_user_1, r.user_value_1, UpdateRule::plain);
  update(a_user_2, r.user_value_2, UpdateRule::plain);
  // 19. What the node shows now.
  if (changed_) {
    ctx_.frame_changed = true;
    mark_changed(node);
  }
  return 0;
}

}  // namespace

int set_layer(vm::Vm& vm, LayerContext& ctx) {
  if (!vm.decode_arguments(command)) return -1;
  return SetLayer(vm, ctx).run();
}

}  // namespace kivra::graphics::layer_commands
