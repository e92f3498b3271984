#include "window/window_commands.h"

#include <algorithm>

#include "vm/core/variables.h"

namespace kivra::window {
namespace {

// The record of a window number the scripts gave, or nullptr after a report.
WindowRecord* record_of(vm::Vm& vm, WindowCommandContext& ctx, std::int64_t n) {
  if (n < 0 || n >= window_records) {
    vm.error(kMsgWindowValue, {std::string("window"), n});
    return nullptr;
  }
  return &ctx.records[static_cast<std::size_t>(n)];
}

int input_switch(vm::Vm& vm, WindowCommandContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  const vm::DecodedArguments& a = vm.args();
  using namespace vm::args::input_switch;
  InputSwitches& s = ctx.input.switches();
  if (a.given(keyboard)) s.keyboard = a.integer(keyboard) != 0;
  if (a.given(joystick)) s.joystick = a.integer(joystick) != 0;
  if (a.given(mouse)) {
    const bool on = a.integer(mouse) != 0;
    if (on != s.mouse) ctx.cursor.request(on);  // carried out in the next frame's input update
    s.mouse = on;
  }
  return 0;
}

int cursor(vm::Vm& vm, WindowCommandContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  const vm::DecodedArguments& a = vm.args();
  namespace c = vm::args::cursor;
  CursorState& s = ctx.cursor;
  if (a.given(c::delay)) s.set_delay(static_cast<std::uint32_t>(std::clamp<std::int64_t>(a.integer(c::delay), 0, 0x7FFFFFFF)));
  if (a.given(c::show_on_move)) s.show_on_move = a.integer(c::show_on_move) != 0;
  if (a.given(c::show_on_click)) s.show_on_left = a.integer(c::show_on_click) != 0;
  if (a.given(c::show_on_wheel)) s.show_on_wheel = a.integer(c::show_on_wheel) != 0;
  if (a.given(c::mode)) {
    const std::int64_t m = a.integer(c::mode);
    if (m >= 0 && m <= 2) s.set_mode(static_cast<CursorMode>(m));
  }
  if (a.given(c::x) || a.given(c::y)) {
    auto side = [&](std::uint8_t n) -> std::optional<int> {
      if (!a.given(n)) return std::nullopt;
      return static_cast<int>(std::clamp<std::int64_t>(a.integer(n), -max_drawing_width, max_drawing_width));
    };
    ctx.host.move_pointer(side(c::x), side(c::y));
  }
  if (a.given(c::shape)) ctx.host.set_cursor_shape(cursor_shape_from_number(a.integer(c::shape)));
  if (a.given(c::layer)) ctx.host.set_cursor_from_layer(a.text(c::layer), a.integer(c::hot_x, 0), a.integer(c::hot_y, 0));
  return 0;
}

int window_command(vm::Vm& vm, WindowCommandContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  const vm::DecodedArguments& a = vm.args();
  namespace w = vm::args::window;
  WindowRecord* r = record_of(vm, ctx, a.integer(w::window, 0));
  if (!r) return -1;
  const bool main = r->number == 0;
  if (!r->exists) {
    if (!a.given(w::title)) {
      vm.error(kMsgWindowNoTitle, {std::int64_t{r->number}});
      return -1;
    }
    r->exists = true;
    r->width = r->height = 128;
  }
  if (a.given(w::title)) r->title = window_title(a.text(w::title));
  if (a.given(w::transparency)) r->transparency = static_cast<int>(std::clamp<std::int64_t>(a.integer(w::transparency), 0, 255));
  if (a.given(w::visible)) {
    r->visible = a.integer(w::visible) >= 1;
    r->visibility_pending = true;
  }
  const Extent desktop = ctx.host.desktop_size();
  auto on_desktop = [&](std::int64_t v, int size, int desktop_side) {
    // Keeps at least part of the window reachable: never wholly off the desktop.
    const std::int64_t high = desktop_side > 0 ? std::max<std::int64_t>(0, desktop_side - std::min(size, desktop_side)) : v;
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, high));
  };
  const Extent game = main ? ctx.host.game_size() : Extent{r->width, r->height};
  if (a.given(w::width) || a.given(w::height)) {
    const std::int64_t asked = a.given(w::width) ? a.integer(w::width) : a.integer(w::height);
    if (asked > max_drawing_width) {
      vm.error(kMsgWindowValue, {std::string("size"), asked});
      return -1;
    }
    const int v = static_cast<int>(std::max<std::int64_t>(1, asked));
    const Extent e = a.given(w::width) ? size_from_width(v, game, desktop) : size_from_height(v, game, desktop);
    r->width = e.width;
    r->height = e.height;
    r->size_pending = true;
  }
  // A sub-window's place keeps it on the desktop, also when only its size changed.
  if (!main && (a.given(w::x) || r->size_pending)) {
    const int x = on_desktop(a.integer(w::x, r->x), r->width, desktop.width);
    r->place_pending = r->place_pending || a.given(w::x) || x != r->x;
    r->x = x;
  }
  if (!main && (a.given(w::y) || r->size_pending)) {
    const int y = on_desktop(a.integer(w::y, r->y), r->height, desktop.height);
    r->place_pending = r->place_pending || a.given(w::y) || y != r->y;
    r->y = y;
  }
  std::optional<Stacking> stacking;
  if (a.given(w::stacking)) {
    const std::int64_t s = a.integer(w::stacking);
    stacking = stacking_from_number(s, main);
    if (!stacking) {
      vm.error(kMsgWindowValue, {std::string("stacking"), s});
      return -1;
    }
    r->stacking = static_cast<int>(*stacking);
  }
  const bool placed = !r->full_screen && !r->maximised;
  if (main && placed && a.given(w::main_x)) r->x = on_desktop(a.integer(w::main_x), r->width, desktop.width);
  if (main && placed && a.given(w::main_y)) r->y = on_desktop(a.integer(w::main_y), r->height, desktop.height);
  if (main && placed && (a.given(w::main_x) || a.given(w::main_y))) r->place_pending = true;
  if (a.given(w::maximise_allowed)) r->maximise_allowed = a.integer(w::maximise_allowed) != 0;
  if (a.given(w::minimise_allowed)) r->minimise_allowed = a.integer(w::minimise_allowed) != 0;
  if (a.given(w::close_mode)) {
    const std::int64_t m = a.integer(w::close_mode);
    if (m < 0 || m > (main ? 2 : 3)) {
      vm.error(kMsgWindowValue, {std::string("close mode"), m});
      return -1;
    }
    r->close_mode = static_cast<CloseMode>(m);
  }
  if (a.given(w::resizable)) {
    r->resizable = a.integer(w::resizable) != 0;
    r->frame_pending = true;
  }
  if (a.given(w::maximise_box)) {
    r->maximise_box = a.integer(w::maximise_box) == 1;
    r->frame_pending = true;
  }
  if (a.given(w::layer_set)) {
    const std::string_view name = a.text(w::layer_set);
    switch (ctx.host.show_layer_set(r->number, name)) {
      case WindowHost::LayerSetAnswer::shown: r->layer_set = std::string(name); break;
      case WindowHost::LayerSetAnswer::missing:
        vm.error(kMsgLayerSetMissing, {vm.command_name(vm::Command::window), std::string(name)});
        return -1;
      case WindowHost::LayerSetAnswer::no_size: return -1;
    }
  }
  if (a.given(w::menu)) {
    r->menu = std::string(a.text(w::menu));
    if (!ctx.host.set_menu_bar(r->number, r->menu)) {
      vm.error(kMsgMenuGroupMissing, {vm.command_name(vm::Command::window), r->menu});
      return -1;
    }
  }
  const bool applied = ctx.host.apply(*r);
  r->place_pending = r->size_pending = r->visibility_pending = r->frame_pending = false;
  if (!applied) {
    *r = make_window_records(0, 0)[static_cast<std::size_t>(r->number)];  // never opened
    return -1;
  }
  if (stacking) ctx.host.set_stacking(r->number, *stacking);
  if (a.given(w::shape)) {
    r->shape = std::string(a.text(w::shape));
    ctx.host.set_shape(r->number, r->shape);
  }
  if (a.given(w::drag_area)) {
    r->drag_area = std::string(a.text(w::drag_area));
    ctx.host.set_drag_area(r->number, r->drag_area);
  }
  if (a.integer(w::foreground, 0) == 1) ctx.host.raise(r->number);
  if (main && a.given(w::full_screen)) ctx.host.set_full_screen(a.integer(w::full_screen) != 0);
  if (a.given(w::minimise)) {
    const std::int64_t m = a.integer(w::minimise);
    if (m == 1 || m == 2) ctx.host.minimise(r->number, m == 2);
    if (m == 0) ctx.host.restore(r->number);
  }
  if (a.given(w::toggle_maximised)) ctx.host.toggle_maximised(r->number);
  if (a.given(w::flash_flags)) {
    const std::optional<std::int64_t> count =
        a.given(w::flash_count) ? std::optional<std::int64_t>(a.integer(w::flash_count)) : std::nullopt;
    const FlashRequest f = flash_request(a.integer(w::flash_flags), count);
    if (f.kind != FlashKind::none) ctx.host.flash(r->number, f);
  }
  return 0;
}

int window_hide(vm::Vm& vm, WindowCommandContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  const std::int64_t n = vm.args().integer(vm::args::window_hide::window, 0);
  if (n == 0) {
    vm.error(kMsgHideMainWindow, {});
    return -1;
  }
  WindowRecord* r = record_of(vm, ctx, n);
  if (!r) return -1;
  if (!r->exists) return 0;
  r->visible = false;
  r->visibility_pending = true;
  ctx.host.apply(*r);
  return 0;
}

int window_info(vm::Vm& vm, WindowCommandContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  const vm::DecodedArguments& a = vm.args();
  namespace i = vm::args::window_info;
  const vm::LastAccess* dest = a.access(i::var);
  if (!dest || !dest->valid) return 0;
  const vm::Variable* v = vm.variable(dest->variable);
  if (!v) return 0;
  const bool text = v->type == vm::type_text;
  const std::int64_t n = a.integer(i::window, 0);
  const WindowRecord* r = n >= 0 && n < window_records ? &ctx.records[static_cast<std::size_t>(n)] : nullptr;
  auto store = [&](std::int64_t value) { return vm.store_integer(dest->variable, dest->element, value) ? 0 : -1; };
  if (!r || !r->exists) return vm.store_zero(dest->variable, dest->element) ? 0 : -1;
  if (a.given(i::exists)) return store(1);
  WindowRecord& w = ctx.records[static_cast<std::size_t>(n)];
  if (a.given(i::transparency)) return store(w.transparency);
  if (a.given(i::visible)) return store(w.visible ? 1 : 0);
  if (a.given(i::active)) return store(w.active ? 1 : 0);
  if (a.given(i::title)) return text ? (vm.store_text(dest->variable, dest->element, w.title) ? 0 : -1) : 0;
  if (a.given(i::left) || a.given(i::top)) {
    const std::array<int, 2> p = ctx.host.outer_position(w.number);
    w.x = p[0];
    w.y = p[1];
    return store(a.given(i::left) ? p[0] : p[1]);
  }
  if (a.given(i::width)) return store(w.width);
  if (a.given(i::height)) return store(w.height);
  if (a.given(i::client_width)) return store(ctx.host.client_size(w.number).width);
  if (a.given(i::client_height)) return store(ctx.host.client_size(w.number).height);
  if (a.given(i::full_screen)) return store(w.full_screen ? 1 : 0);
  if (a.given(i::maximised)) return store(w.maximised ? 1 : 0);
  if (a.given(i::monitor)) return store(ctx.host.monitor());  // whichever window is asked about
  if (a.given(i::minimised)) return store(w.minimised ? 1 : 0);
  return 0;
}

int screen(vm::Vm& vm, WindowCommandContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  const vm::DecodedArguments& a = vm.args();
  namespace s = vm::args::screen;
  if (a.given(s::screen_saver)) ctx.host.set_screen_saver_allowed(a.integer(s::screen_saver) != 0);
  if (a.given(s::run_while_inactive) && ctx.records[0].active)
    ctx.host.set_run_while_inactive(a.integer(s::run_while_inactive) != 0);
  const std::int64_t width = a.integer(s::width, 0), height = a.integer(s::height, 0);
  if (width > 0 && height > 0) {
    if (width > max_drawing_width || height > max_drawing_width) {
      vm.error(kMsgWindowValue, {std::string("screen size"), width});
      return -1;
    }
    ctx.records[0].width = static_cast<int>(width);
    ctx.records[0].height = static_cast<int>(height);
    ctx.host.set_game_size(static_cast<int>(width), static_cast<int>(height));
  }
  const std::uint8_t timers[] = {s::timer0, s::timer1, s::timer2, s::timer3};
  for (int t = 0; t < 4; ++t)
    if (a.given(timers[t])) ctx.host.set_timer_running(t, a.integer(timers[t]) != 0);
  return 0;
}

}  // namespace

void install_window_commands(vm::Vm& vm, WindowCommandContext& ctx) {
  vm.bind<&input_switch>(vm::Command::input_switch, ctx);
  vm.bind<&cursor>(vm::Command::cursor, ctx);
  vm.bind<&window_command>(vm::Command::window, ctx);
  vm.bind<&window_hide>(vm::Command::window_hide, ctx);
  vm.bind<&window_info>(vm::Command::window_info, ctx);
  vm.bind<&screen>(vm::Command::screen, ctx);
}

}  // namespace kivra::window
