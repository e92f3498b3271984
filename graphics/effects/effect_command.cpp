#include "graphics/effects/effect_command.h"

#include <algorithm>
#include <cstdio>

#include "base/cp932.h"
#include "graphics/effects/draw_text.h"
#include "graphics/effects/effect_table.h"

namespace kivra::graphics {
namespace {

using vm::Command;
namespace ids = vm::args::layer_effect;
constexpr std::uint8_t first_selector = ids::resize, last_selector = ids::render_to_texture;
static_assert(ids::to2 == ids::to + 1 && ids::to3 == ids::to + 2 && ids::to3_number == ids::to_number + 2);
static_assert(ids::y0 == ids::x0 + 1 && ids::y1 == ids::x0 + 3 && ids::fine_y1 == ids::fine_x0 + 3);
constexpr int msg_check_range = 101000;  // cmd, arg, value, min, max
constexpr int msg_destination_is_set = 101291;  // path
constexpr int msg_image_too_wide = 100010;      // width, height
constexpr const char* too_large_text = "ＣＧサイズが大きすぎます。X=%d, Y=%d";
constexpr const char* bad_canvas_text = "リサイズ後のサイズが不正です。";
constexpr const char* swap_name_taken_text = "入れ替えるレイヤと同じ名前のレイヤがあります。";
constexpr std::int64_t max_resize_pixels = 8192;

// The rectangle in pixels, inclusive; hundredths replace their pixel
// counterpart. `fine` keeps the same four numbers in 1/100 pixel (what a
// hundredth argument gave, else the pixel value x 100) for the resizes.
struct Rectangle {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int64_t fine[4] = {0, 0, 0, 0};
};

// The operations report a too-wide result buffer by number alone; the
// command shows its message box first, as every image size check does.
class EffectReporter final : public Reporter {
public:
  EffectReporter(Reporter& inner, const std::function<void(std::string_view)>& box) : inner_(inner), box_(box) {}
  void report(const ReportRequest& r) override {
    if (r.number == msg_image_too_wide && box_ && r.args.size() >= 2) {
      const auto* w = std::get_if<std::int64_t>(&r.args[0]);
      const auto* h = std::get_if<std::int64_t>(&r.args[1]);
      char text[160];
      std::snprintf(text, sizeof text, too_large_text, static_cast<int>(w ? *w : 0), static_cast<int>(h ? *h : 0));
      box_(text);
    }
    inner_.report(r);
  }

private:
  Reporter& inner_;
  const std::function<void(std::string_view)>& box_;
};

std::optional<FilterEffect> filter_of(std::uint8_t selector) {
  using enum FilterEffect;
  switch (selector) {
    case ids::saturation: return saturation;
    case ids::tone: return tone;
    case ids::sepia: return sepia;
    case ids::brightness: return brightness;
    case ids::threshold: return threshold;
    case ids::flip_vertical: return flip_vertical;
    case ids::mirror: return mirror;
    case ids::mosaic: return mosaic;
    case ids::blur: return blur;
    case ids::box_blur_horizontal: return box_blur_horizontal;
    case ids::box_blur_vertical: return box_blur_vertical;
    case ids::box_blur: return box_blur;
    case ids::shadow: return shadow;
    case ids::box_shadow: return box_shadow;
    case ids::scatter: return scatter;
    case ids::wave_horizontal: return wave_horizontal;
    case ids::wave_vertical: return wave_vertical;
    case ids::wave: return wave;
    case ids::negative: return negative;
    case ids::fill_colour: return fill_colour;
    case ids::set_alpha: return set_alpha;
    case ids::fill_argb: return fill_argb;
    case ids::alpha_gradient: return alpha_gradient;
    case ids::twirl: return twirl;
    case ids::copy_with_properties: return copy_with_properties;
    case ids::copy_image: return copy_image;
    default: return std::nullopt;
  }
}

std::optional<PasteEffect> paste_of(std::uint8_t selector) {
  switch (selector) {
    case ids::paste_over: return PasteEffect::paste_over;
    case ids::paste_over_faded: return PasteEffect::paste_over_faded;
    case ids::keep_different: return PasteEffect::keep_different;
    case ids::keep_equal: return PasteEffect::keep_equal;
    default: return std::nullopt;
  }
}

std::int64_t hundredths(std::int64_t pixels) {
  constexpr std::int64_t limit = INT64_MAX / 100;
  return std::clamp(pixels, -limit, limit) * 100;
}

std::shared_ptr<LayerRecord> shared_record(trees::Node& node) {
  auto* r = dynamic_cast<LayerNodeRecord*>(node.record());
  return r ? r->record : nullptr;
}

class LayerEffect {
public:
  LayerEffect(vm::Vm& vm, EffectContext& ctx) : vm_(vm), ctx_(ctx), a_(vm.args()) {}
  int run();

private:
  int report(int number, std::initializer_list<ReportArg> args) {
    vm_.error(number, args);
    return -1;
  }
  std::string arg_name(int n) const { return vm_.argument_name(Command::layer_effect, n); }
  bool rectangle_given() const {
    for (int k = 0; k < 4; ++k)
      if (a_.given(static_cast<std::uint8_t>(ids::x0 + k)) || a_.given(static_cast<std::uint8_t>(ids::fine_x0 + k)))
        return true;
    return false;
  }
  Rectangle rectangle(const LayerRecord& source, bool unclamped) const;
  int check(const EffectEntry& e);
  int draw_text(trees::Node& node, LayerRecord& source, const Rectangle& r);
  int operation(std::uint8_t selector, const Rectangle& r);
  int resize(std::uint8_t selector, EffectTarget& t, const Rectangle& r);
  int swap(bool looks);
  void transfer_emote();
  void mark(LayerRecord& record);
  std::uint32_t value(std::uint8_t id) const { return static_cast<std::uint32_t>(a_.integer(id)); }

  vm::Vm& vm_;
  EffectContext& ctx_;
  const vm::DecodedArguments& a_;
  bool destination_[3] = {false, false, false};
  trees::Node* node_ = nullptr;
  LayerRecord* source_ = nullptr;
  trees::Node* destination_node_[3] = {nullptr, nullptr, nullptr};
};

Rectangle LayerEffect::rectangle(const LayerRecord& s, bool unclamped) const {
  const std::int64_t w = s.image_width, h = s.image_height;
  const std::int64_t limits[4] = {w - 1, h - 1, w - 1, h - 1};
  const std::int64_t defaults[4] = {0, 0, w - 1, h - 1};
  std::int64_t out[4], fine[4];
  for (std::uint8_t k = 0; k < 4; ++k) {
    const std::int64_t hi = std::max<std::int64_t>(0, limits[k]);
    if (a_.given(static_cast<std::uint8_t>(ids::fine_x0 + k))) {
      // Hundredths of a pixel, limited in hundredths.
      const std::int64_t v = a_.integer(static_cast<std::uint8_t>(ids::fine_x0 + k));
      fine[k] = unclamped ? v : std::clamp<std::int64_t>(v, 0, 100 * hi);
      out[k] = fine[k] / 100;
    } else if (a_.given(static_cast<std::uint8_t>(ids::x0 + k))) {
      const std::int64_t v = a_.integer(static_cast<std::uint8_t>(ids::x0 + k));
      out[k] = unclamped ? v : std::clamp<std::int64_t>(v, 0, hi);
      fine[k] = hundredths(out[k]);
    } else {
      out[k] = defaults[k];
      fine[k] = out[k] * 100;
    }
  }
  return {out[0], out[1], out[2], out[3], {fine[0], fine[1], fine[2], fine[3]}};
}

int LayerEffect::check(const EffectEntry& e) {
  if (e.max_value >= 0) {
    const auto v = static_cast<std::uint32_t>(a_.integer(ids::value));
    if (v > static_cast<std::uint64_t>(e.max_value))
      return report(msg_check_range, {vm_.command_name(Command::layer_effect), arg_name(ids::value),
                                      static_cast<std::int64_t>(static_cast<std::int32_t>(v)), std::int64_t{0},
                                      e.max_value});
  }
  if (e.rect == RectRule::forbidden && rectangle_given()) return report(e.rect_error, {vm_.command_name(Command::layer_effect)});
  if ((e.needs == Needs::destination_1 && !destination_[0]) ||
      (e.needs == Needs::destinations_1_2 && (!destination_[0] || !destination_[1])))
    return report(e.needs_error, {vm_.command_name(Command::layer_effect)});
  return 0;
}

int LayerEffect::draw_text(trees::Node& node, LayerRecord& source, const Rectangle& r) {
  if (!a_.given(ids::text)) return -1;  // no text: the command fails without a report
  if (!ctx_.text) return 0;
  ctx_.layers.tree.mark_layer_changed(node);
  graphics::draw_text(source, *ctx_.text, a_.text(ids::text), r.x0, r.y0,
                      static_cast<std::int32_t>(a_.integer(ids::value)));
  ctx_.layers.tree.mark_layer_changed(node);
  ctx_.layers.frame_changed = true;
  return 0;
}

int LayerEffect::run() {
  LayerTree& tree = ctx_.layers.tree;
  // 1. The source.
  std::optional<std::int64_t> number;
  if (a_.given(ids::number)) number = a_.integer(ids::number);
  const ResolvedLayerName src = tree.resolve(a_.text(ids::name), number, ctx_.layers.current_layer_path());
  if (!src.ok) return -1;
  trees::Node* node = tree.find(src.path, src.is_set ? trees::Kind::group : trees::Kind::leaf);
  LayerRecord* source = node && node != &tree.root() ? layer_of(*node) : nullptr;
  if (!source) return 0;
  node_ = node;
  source_ = source;
  if (node->is_group()) {
    source->whole_dirty = source->has_dirty = true;
    source->dirty_rect = Rect::of_size(0, 0, source->width, source->height);
    if (ctx_.layers.compositor && !ctx_.layers.compositor->compose_own_buffer(*node)) return -1;
  }
  // 2. The destinations, made when missing.
  for (std::uint8_t k = 0; k < 3; ++k) {
    const auto name = static_cast<std::uint8_t>(ids::to + k), num = static_cast<std::uint8_t>(ids::to_number + k);
    if (!a_.given(name)) continue;
    std::optional<std::int64_t> n;
    if (a_.given(num)) n = a_.integer(num);
    const ResolvedLayerName d = tree.resolve(a_.text(name), n, ctx_.layers.current_layer_path());
    if (!d.ok) return -1;
    if (d.is_set) return report(msg_destination_is_set, {d.path});
    trees::Node* dn = tree.find(d.path, trees::Kind::leaf);
    if (!dn) dn = tree.create_layer(d.path, 1);
    if (!dn) return -1;
    tree.mark_layer_changed(*dn);
    destination_[k] = true;
    destination_node_[k] = dn;
  }
  // 3. The rectangle, used as given by the effects that place or extend.
  bool unclamped = false;
  for (std::uint8_t s = first_selector; s <= last_selector; ++s)
    if (a_.given(s) && rectangle_unclamped(s)) unclamped = true;
  const Rectangle rect = rectangle(*source, unclamped);
  // 4. The selectors in order.
  text::FontSlots* slots = ctx_.text ? &ctx_.text->slots() : nullptr;
  for (const EffectEntry& e : effect_table()) {
    if (!a_.given(e.selector)) continue;
    if (const int failed = check(e)) return failed;
    switch (e.kind) {
      case EffectKind::font_slot: {
        const std::int64_t s = a_.integer(e.selector);
        if (s < 0 || s >= text::slot_count)
          return report(msg_check_range, {vm_.command_name(Command::layer_effect), arg_name(e.selector), s,
                                          std::int64_t{0}, std::int64_t{text::slot_count - 1}});
        if (slots) slots->current = static_cast<int>(s);
        continue;
      }
      case EffectKind::draw_text:
        if (const int failed = draw_text(*node, *source, rect)) return failed;
        continue;
      case EffectKind::operation:
        return operation(e.selector, rect);
    }
  }
  // 5. No selector left: the font slot goes back to 0.
  if (slots) slots->current = 0;
  return 0;
}

void LayerEffect::mark(LayerRecord& record) {
  LayerTree& tree = ctx_.layers.tree;
  if (layer_of(*node_) == &record) tree.mark_layer_changed(*node_);
  for (trees::Node* d : destination_node_)
    if (d && d != node_ && layer_of(*d) == &record) tree.mark_layer_changed(*d);
  ctx_.layers.frame_changed = true;
}

int LayerEffect::operation(std::uint8_t selector, const Rectangle& r) {
  EffectReporter reporter(vm_.reporter(), ctx_.layers.message_box);
  LayerRecord* d1 = destination_node_[0] ? layer_of(*destination_node_[0]) : nullptr;
  LayerRecord* d2 = destination_node_[1] ? layer_of(*destination_node_[1]) : nullptr;
  EffectTarget t{*source_, d1, d2, reporter, [this](LayerRecord& rec) { mark(rec); },
                  ctx_.pool ? ctx_.pool() : nullptr};
  const EffectRect rect{r.x0, r.y0, r.x1, r.y1};

  if (selector >= ids::resize && selector <= ids::resize_lanczos) return resize(selector, t, r);
  if (selector == ids::rotate)
    return rotate_effect(t, {a_.integer(ids::value), static_cast<int>(a_.integer(selector)) + 10, false});
  if (selector == ids::rotate_smooth) return rotate_effect(t, {a_.integer(ids::value), 0, true});
  if (const auto f = filter_of(selector)) {
    FilterArgs args;
    args.value = value(ids::value);
    args.value_2 = value(ids::value2);
    args.direction = a_.integer(selector);
    args.random = [this] { return static_cast<std::uint32_t>(vm_.shared().random_generator()); };
    args.twirl = &ctx_.twirl;
    const int result = run_filter_effect(*f, t, rect, args);
    if (result == 0 && (*f == FilterEffect::copy_with_properties || *f == FilterEffect::copy_image))
      transfer_emote();
    return result;
  }
  // The pastes draw into destinations marked when the command began; the
  // frame must still be redrawn.
  const auto drawn = [this](int result) {
    if (result == 0) ctx_.layers.frame_changed = true;
    return result;
  };
  if (const auto p = paste_of(selector)) return drawn(paste_effect(*p, t, r.x0, r.y0));
  switch (selector) {
    case ids::cross_fade: return drawn(cross_fade_effect(t, r.x0, r.y0, value(ids::value)));
    case ids::need_destination: return 0;
    case ids::trim: return trim_effect(t, value(ids::value), value(ids::value2));
    case ids::extend_canvas:
      if (const int result = extend_canvas_effect(t, rect); result != extend_bad_size) return result;
      if (ctx_.layers.message_box) ctx_.layers.message_box(bad_canvas_text);
      return -1;
    case ids::swap_images: return swap(false);
    case ids::swap_images_and_looks: return swap(true);
    case ids::paste_sprite:
    case ids::render_to_texture:
      // Both draw through the GPU renderer's textures, which this build
      // does not hand to scripts: the layers stay as they are.
      if (ctx_.log)
        ctx_.log(selector == ids::paste_sprite ? "kivra: layer_effect: paste_sprite needs the GPU renderer; skipped"
                                               : "kivra: layer_effect: render_to_texture needs the GPU renderer; skipped");
      return 0;
    default: return 0;
  }
}

int LayerEffect::resize(std::uint8_t selector, EffectTarget& t, const Rectangle& r) {
  // The target size in 1/100 pixel; each side must come to 1 .. 8192 pixels.
  std::int64_t size[2];
  for (std::uint8_t k = 0; k < 2; ++k) {
    const auto fine = static_cast<std::uint8_t>(ids::fine_width + k), whole = static_cast<std::uint8_t>(ids::width + k);
    const std::uint8_t id = a_.given(fine) ? fine : whole;
    size[k] = a_.given(fine) ? a_.integer(fine) : hundredths(a_.integer(whole));
    if (size[k] / 100 < 1 || size[k] / 100 > max_resize_pixels)
      return report(msg_check_range, {vm_.command_name(Command::layer_effect), arg_name(id), size[k] / 100,
                                      std::int64_t{1}, max_resize_pixels});
  }
  const int variant = selector == ids::resize ? 10
                                              : static_cast<int>(a_.integer(selector)) + 20 + 10 * (selector - ids::resize_smooth);
  return resize_effect(t, {r.fine[0], r.fine[1], r.fine[2], r.fine[3], size[0], size[1], variant});
}

void LayerEffect::transfer_emote() {
  trees::Node* dn = destination_node_[0];
  if (!ctx_.emote || !dn) return;
  const std::shared_ptr<LayerRecord> s = shared_record(*node_), d = shared_record(*dn);
  if (!s || !d || s == d || s->image_kind != image_emote) return;
  const emote::EmoteOwner from = std::shared_ptr<const void>(s), to = std::shared_ptr<const void>(d);
  if (!ctx_.emote->player_of(from)) return;
  if (d->image_kind == image_emote) ctx_.emote->release(to);
  if (!ctx_.emote->transfer(from, to)) return;
  d->image_kind = image_emote;
  s->image_kind = image_texture;
}

int LayerEffect::swap(bool looks) {
  trees::Node* a = node_;
  trees::Node* b = destination_node_[0];
  if (a->is_group()) return report(msg_destination_is_set, {a->name()});
  LayerRecord& ra = *source_;
  LayerRecord& rb = *layer_of(*b);
  mark(ra);
  mark(rb);
  if (a != b) {
    trees::Node* pa = a->parent();
    trees::Node* pb = b->parent();
    if (pa == pb) {
      // Under one parent, exchanging names and order keys is exchanging
      // what the two nodes hold.
      std::unique_ptr<trees::NodeRecord> held = a->take_record();
      a->set_record(b->take_record());
      b->set_record(std::move(held));
    } else {
      // Each name moves to the other parent's place: refuse when that
      // parent already has a layer of that name.
      trees::Node* taken_a = trees::find_child(*pa, b->name(), trees::Kind::leaf);
      trees::Node* taken_b = trees::find_child(*pb, a->name(), trees::Kind::leaf);
      if (taken_a || taken_b) {
        if (ctx_.layers.message_box) ctx_.layers.message_box(swap_name_taken_text);
        return -1;
      }
      const std::string name_a = a->name(), name_b = b->name();
      const std::int64_t key_a = a->key(), key_b = b->key();
      std::unique_ptr<trees::Node> old_a = trees::unlink(*a), old_b = trees::unlink(*b);
      auto new_a = std::make_unique<trees::Node>(name_b, false, key_b);
      auto new_b = std::make_unique<trees::Node>(name_a, false, key_a);
      new_a->set_record(old_a->take_record());
      new_b->set_record(old_b->take_record());
      node_ = trees::link_child(*pa, std::move(new_a));
      trees::Node* moved_b = trees::link_child(*pb, std::move(new_b));
      for (trees::Node*& d : destination_node_)
        if (d == b) d = moved_b;
        else if (d == a) d = node_;
    }
  }
  swap_record_places(ra, rb, looks);
  mark(ra);
  mark(rb);
  return 0;
}

}  // namespace

void install_effect_command(vm::Vm& vm, EffectContext& context) {
  vm.bind<&layer_effect>(Command::layer_effect, context);
}

int layer_effect(vm::Vm& vm, EffectContext& context) {
  if (!vm.decode_arguments(Command::layer_effect)) return -1;
  return LayerEffect(vm, context).run();
}

}  // namespace kivra::graphics
