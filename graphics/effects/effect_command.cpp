#include "graphics/effects/effect_command.h"

#include <algorithm>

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

// The rectangle in pixels, inclusive; hundredths replace their pixel counterpart.
struct Rectangle {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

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

  vm::Vm& vm_;
  EffectContext& ctx_;
  const vm::DecodedArguments& a_;
  bool destination_[3] = {false, false, false};
};

Rectangle LayerEffect::rectangle(const LayerRecord& s, bool unclamped) const {
  const std::int64_t w = s.image_width, h = s.image_height;
  const std::int64_t limits[4] = {w - 1, h - 1, w - 1, h - 1};
  const std::int64_t defaults[4] = {0, 0, w - 1, h - 1};
  std::int64_t out[4];
  for (std::uint8_t k = 0; k < 4; ++k) {
    const std::int64_t hi = std::max<std::int64_t>(0, limits[k]);
    if (a_.given(static_cast<std::uint8_t>(ids::fine_x0 + k))) {
      // Hundredths of a pixel, limited in hundredths.
      const std::int64_t v = a_.integer(static_cast<std::uint8_t>(ids::fine_x0 + k));
      out[k] = (unclamped ? v : std::clamp<std::int64_t>(v, 0, 100 * hi)) / 100;
    } else if (a_.given(static_cast<std::uint8_t>(ids::x0 + k))) {
      const std::int64_t v = a_.integer(static_cast<std::uint8_t>(ids::x0 + k));
      out[k] = unclamped ? v : std::clamp<std::int64_t>(v, 0, hi);
    } else {
      out[k] = defaults[k];
    }
  }
  return {out[0], out[1], out[2], out[3]};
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
      case EffectKind::pending:
        return 0;
    }
  }
  // 5. No selector left: the font slot goes back to 0.
  if (slots) slots->current = 0;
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
