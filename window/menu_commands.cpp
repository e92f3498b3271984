#include "window/menu_commands.h"

#include "base/cp932.h"
#include "base/trees/tree_ops.h"
#include "vm/core/int_ops.h"
#include "vm/core/vm.h"
#include "vm/library/argument_access.h"

namespace kivra::window {
namespace {

constexpr int kIconSize = 16;

std::string_view base(MenuContext& ctx) { return ctx.base_path ? ctx.base_path() : std::string_view("M0"); }

struct Found {
  bool ok = false;
  trees::ResolvedPath path;
  trees::Node* node = nullptr;
};

// A script path against the menu base path; `kind` overrides the kind the
// path's spelling names.
Found find_item(vm::Vm& vm, MenuContext& ctx, std::string_view text, std::optional<trees::Kind> kind = {}) {
  Found f;
  f.path = trees::resolve_path(text, base(ctx), false, vm.reporter());
  if (f.path.result == trees::PathResult::error) return f;
  f.ok = true;
  const trees::Kind k = kind ? *kind : f.path.result == trees::PathResult::group ? trees::Kind::group : trees::Kind::leaf;
  f.node = trees::find(ctx.tree.root(), f.path.path, k);
  return f;
}

std::uint8_t key_operator(const vm::DecodedArguments& args, std::uint8_t number) {
  const auto* r = args.record(number);
  return r ? r->op : 0;
}

int set_item(vm::Vm& vm, MenuContext& ctx) {
  if (!vm.decode_arguments(vm::Command::set_menu)) return -1;
  namespace a = vm::args::set_menu;
  const vm::DecodedArguments& args = vm.args();
  Found f = find_item(vm, ctx, args.text(a::path));
  if (!f.ok) return -1;
  trees::Node* node = f.node;
  if (!node) {
    if (!args.given(a::caption)) {
      vm.error(kMsgNoCaption, {vm.command_name(vm::Command::set_menu), std::string(args.text(a::path))});
      return -1;
    }
    if (!args.given(a::order)) {
      vm.error(kMsgNoOrderKey, {vm.command_name(vm::Command::set_menu)});
      return -1;
    }
    const std::int64_t key = vm::apply_key_operator(1, key_operator(args, a::order), args.integer(a::order));
    const bool group = f.path.result == trees::PathResult::group;
    node = trees::create(ctx.tree.root(), f.path.path, group ? trees::Kind::group : trees::Kind::leaf, key,
                         vm.reporter());
    if (!node) return -1;
  } else if (args.given(a::order)) {
    trees::set_key(*node, vm::apply_key_operator(node->key(), key_operator(args, a::order), args.integer(a::order)));
  }
  MenuRecord& r = menu_of(*node);
  if (args.given(a::caption)) r.caption = menu_caption(args.text(a::caption));
  if (args.given(a::shown)) r.shown = static_cast<std::uint8_t>(args.integer(a::shown));
  if (args.given(a::enabled)) r.enabled = static_cast<std::uint16_t>(args.integer(a::enabled));
  if (args.given(a::checked)) r.checked = static_cast<std::uint8_t>(args.integer(a::checked));
  if (args.given(a::value)) r.value = args.integer(a::value);
  return 0;
}

int show_popup(vm::Vm& vm, MenuContext& ctx) {
  if (!vm.decode_arguments(vm::Command::popup_menu)) return -1;
  namespace a = vm::args::popup_menu;
  const vm::DecodedArguments& args = vm.args();
  if (args.integer(a::show) != 1) return 0;
  Found f = find_item(vm, ctx, args.text(a::path), trees::Kind::group);
  if (!f.ok) return -1;
  if (!f.node) return 0;
  build_menu_set(ctx.sets[static_cast<std::size_t>(MenuSetId::popup)], MenuSetId::popup, *f.node);
  const MenuPoint at = ctx.pointer ? ctx.pointer().value_or(MenuPoint{}) : MenuPoint{};
  request_popup(ctx, MenuSetId::popup, at);
  return 0;
}

int delete_item(vm::Vm& vm, MenuContext& ctx) {
  if (!vm.decode_arguments(vm::Command::delete_menu)) return -1;
  Found f = find_item(vm, ctx, vm.args().text(vm::args::delete_menu::path));
  if (!f.ok) return -1;
  if (!f.node) return 0;
  if (f.node == &ctx.tree.base())
    ctx.tree.clear();  // the base group itself stays, so later paths still resolve
  else
    trees::unlink(*f.node);
  return 0;
}

int read_item(vm::Vm& vm, MenuContext& ctx) {
  if (!vm.decode_arguments(vm::Command::get_menu)) return -1;
  namespace a = vm::args::get_menu;
  const vm::DecodedArguments& args = vm.args();
  const auto target = vm::library::target_of(vm, a::var);
  Found f = find_item(vm, ctx, args.text(a::path));
  if (!f.ok) return -1;
  if (!target) return 0;
  if (!f.node) {
    vm.store_zero(target->variable, target->element);
    return 0;
  }
  const MenuRecord& r = menu_of(*f.node);
  if (args.given(a::exists)) return vm.store_integer(target->variable, target->element, 1) ? 0 : -1;
  const std::pair<std::uint8_t, std::int64_t> numbers[] = {
      {a::shown, r.shown}, {a::enabled, r.enabled}, {a::order, f.node->key()}, {a::checked, r.checked}, {a::value, r.value}};
  for (auto [number, value] : numbers)
    if (args.given(number)) return vm.store_integer(target->variable, target->element, value) ? 0 : -1;
  if (args.given(a::caption)) return vm.store_text(target->variable, target->element, r.caption) ? 0 : -1;
  return 0;
}

int notification_icon(vm::Vm& vm, MenuContext& ctx) {
  if (!vm.decode_arguments(vm::Command::tray_icon)) return -1;
  namespace a = vm::args::tray_icon;
  const vm::DecodedArguments& args = vm.args();
  if (args.given(a::tooltip)) ctx.tooltip = std::string(args.text(a::tooltip));
  std::optional<std::pair<int, int>> layer;
  if (args.given(a::layer)) {
    layer = ctx.layer_size ? ctx.layer_size(args.text(a::layer)) : std::nullopt;
    if (!layer) return 0;
  }
  if (args.integer(a::action) == 1) {
    bool with_layer = false;
    if (layer) {
      with_layer = layer->first == kIconSize && layer->second == kIconSize;
      if (!with_layer && ctx.show_message)
        ctx.show_message(cp932::from_utf8_lossy("ICON ERR.\r\nレイヤサイズが 16x16 ではありません。"));
    }
    if (ctx.icon) ctx.icon->show(ctx.tooltip, with_layer ? args.text(a::layer) : std::string_view());
  } else if (ctx.icon) {
    ctx.icon->remove();
  }
  if (args.given(a::menu)) {
    Found f = find_item(vm, ctx, args.text(a::menu), trees::Kind::group);
    if (!f.ok) return -1;
    if (f.node)
      build_menu_set(ctx.sets[static_cast<std::size_t>(MenuSetId::notification)], MenuSetId::notification, *f.node);
  }
  return 0;
}

}  // namespace

void install_menu_commands(vm::Vm& vm, MenuContext& context) {
  vm.bind<&set_item>(vm::Command::set_menu, context);
  vm.bind<&show_popup>(vm::Command::popup_menu, context);
  vm.bind<&delete_item>(vm::Command::delete_menu, context);
  vm.bind<&read_item>(vm::Command::get_menu, context);
  vm.bind<&notification_icon>(vm::Command::tray_icon, context);
}

void request_popup(MenuContext& ctx, MenuSetId set, MenuPoint at) {
  ctx.pending = static_cast<std::uint8_t>(set);
  ctx.pending_at = at;
}

bool run_pending_popup(MenuContext& ctx) {
  if (ctx.pending == 0 || ctx.pending >= kMenuSetCount) return false;
  const BuiltMenuSet& set = ctx.sets[ctx.pending];
  ctx.pending = 0;
  const std::uint32_t id = ctx.presenter && !set.empty() ? ctx.presenter->track(set, set.popup_menu(), ctx.pending_at) : 0;
  if (ctx.deliver) ctx.deliver(static_cast<std::int64_t>(id));
  return true;
}

bool build_menu_bar(MenuContext& ctx, std::string_view group_path) {
  RecordingReporter quiet;  // a bad path is the caller's false, not a report
  const trees::ResolvedPath p = trees::resolve_path(group_path, base(ctx), true, quiet);
  trees::Node* group = p.result == trees::PathResult::error ? nullptr : trees::find(ctx.tree.root(), p.path, trees::Kind::group);
  if (!group) return false;
  BuiltMenuSet& bar = ctx.sets[static_cast<std::size_t>(MenuSetId::menu_bar)];
  build_menu_set(bar, MenuSetId::menu_bar, *group);
  if (ctx.presenter) ctx.presenter->set_menu_bar(bar);
  return true;
}

}  // namespace kivra::window
