#include "engine/modules/menus_module.h"

#include <algorithm>
#include <cstring>

#include "engine/drawn_input_box.h"
#include "engine/engine.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/scripts_module.h"
#include "engine/modules/text_module.h"
#include "graphics/layers/layer_record.h"
#include "graphics/present/window_presenter.h"
#include "vm/system/engine_system_variables.h"
#include "window/menu_strip.h"
#include "window/menu_text.h"

namespace kivra::engine {

namespace {
// The height of a menu's text in pixels (the rows are sized for it).
constexpr int kMenuTextSize = 12;
}  // namespace

MenusModule::MenusModule(Engine& engine, ScriptsModule& scripts, GraphicsModule& graphics, TextModule& text)
    : engine_(engine), scripts_(scripts), graphics_(graphics), text_(text) {}

MenusModule::~MenusModule() = default;

void MenusModule::bind(ModuleBinder& b) {
  b.startup(StartupStepId::create_menu_tree, [this] {
    create_tree();
    return true;
  });
  b.shutdown(ShutdownStepId::destroy_menus, [this] {
    if (!menu_) return;
    for (auto& set : menu_->sets) set.menus.clear();
    menu_->pending = 0;
    tree_->clear();
  });
  b.frame(FrameStageId::popup_menu, [this] {
    if (icon_) icon_->poll();
    keep_bar();
    bool modal = false;
    if (bar_press_ && drawn_) {
      const window::MenuPoint at = *bar_press_;
      bar_press_.reset();
      // A bar choice is a command like any other; leaving the bar is none.
      if (const auto id = drawn_->track_bar(at.x, at.y); id && menu_ && menu_->deliver)
        menu_->deliver(static_cast<std::int64_t>(*id));
      modal = true;
    }
    if (menu_ && window::run_pending_popup(*menu_)) modal = true;
    if (modal) engine_.pacer().rebase();
    return 0;
  });
  b.commands([this](vm::Vm& vm) {
    create_tree();
    window::install_menu_commands(vm, *menu_);
    platform::Platform& p = engine_.platform();
    dialogs_.boxes = p.message_boxes.get();
    dialogs_.dialogs = p.dialogs.get();
    if (p.capabilities.real_window) {
      drawn_input_ = std::make_unique<DrawnInputBox>(engine_, [this] { return text_.text(); });
      dialogs_.drawn_input = drawn_input_.get();
    }
    dialogs_.show_cursor = [&p] {
      if (p.windows) p.windows->set_cursor_visible(true);
    };
    dialogs_.modal_closed = [this] {
      if (engine_.platform().capabilities.real_window) wait_for_answer_keys_up();
      engine_.pacer().rebase();
    };
    window::install_dialog_commands(vm, dialogs_);
    clipboard_.clipboard = p.clipboard.get();
    clipboard_.log = [this](std::string_view line) { engine_.diagnostics() << "kivra: " << line << "\n"; };
    window::install_clipboard_commands(vm, clipboard_);
  });
}

void MenusModule::create_tree() {
  if (menu_) return;
  tree_ = std::make_unique<window::MenuTree>();
  platform::Platform& p = engine_.platform();
  if (p.capabilities.real_window) {
    // The window system offers no menus: the engine draws them over the picture.
    window::DrawnMenuHost host;
    host.window = [this] { return engine_.main_window(); };
    host.glyphs = [this] { return glyphs(); };
    // Events are the main thread's: a menu tracked on the frame thread polls there.
    host.poll = [this, &p] {
      std::vector<platform::Event> events;
      engine_.run_on_main_thread([&] { events = platform::poll_platform_events(p); });
      return events;
    };
    host.pass_on = [this](const platform::Event& e) {
      if (e.type == platform::EventType::quit || !engine_.close_rule || engine_.close_rule(e)) engine_.request_close();
    };
    host.idle = [&p] { p.clock->sleep_ms(10); };
    auto drawn = std::make_unique<window::DrawnMenuPresenter>(std::move(host));
    drawn_ = drawn.get();
    presenter_ = std::move(drawn);
  } else {
    auto scripted = std::make_unique<window::ScriptedMenuPresenter>();
    scripted_ = scripted.get();
    presenter_ = std::move(scripted);
  }
  menu_ = std::make_unique<window::MenuContext>(*tree_);
  window::MenuContext& ctx = *menu_;
  ctx.presenter = presenter_.get();
  ctx.base_path = [this]() -> std::string_view {
    auto* sv = scripts_.system_variables();
    return sv ? std::string_view(sv->menu_path()) : std::string_view("M0");
  };
  ctx.pointer = [&p]() -> std::optional<window::MenuPoint> {
    if (!p.windows) return std::nullopt;
    const platform::MouseState m = p.windows->mouse_state();
    return window::MenuPoint{m.x, m.y};
  };
  ctx.layer_size = [this](std::string_view path) -> std::optional<std::pair<int, int>> {
    const graphics::LayerRecord* r = find_layer(path);
    if (!r) return std::nullopt;
    return std::pair<int, int>{r->width, r->height};
  };
  ctx.deliver = [this](std::int64_t command) {
    if (auto* sv = scripts_.system_variables()) sv->info().last_menu_command = command;
  };
  if (p.tray) {
    icon_ = std::make_unique<window::TrayNotificationIcon>(*p.tray, ctx);
    icon_->layer_pixels = [this](std::string_view path) {
      std::vector<std::uint8_t> out;
      const graphics::LayerRecord* r = find_layer(path);
      const graphics::PixelBuffer* px = r ? r->current_pixels() : nullptr;
      if (!px || px->width() != 16 || px->height() != 16) return out;
      out.assign(px->data(), px->data() + 16 * 16 * 4);
      return out;
    };
    icon_->bring_forward = [this] {
      if (platform::Window* w = engine_.main_window()) w->raise();
    };
    ctx.icon = icon_.get();
  }
  ctx.show_message = [this](std::string_view text) {
    engine_.show_message("", "%s", std::vector<ReportArg>{std::string(text)});
  };
}

const graphics::LayerRecord* MenusModule::find_layer(std::string_view path) {
  graphics::LayerTree& layers = graphics_.layers();
  const graphics::ResolvedLayerName name = layers.resolve(path, std::nullopt, scripts_.layer_path());
  if (!name.ok || name.is_set) return nullptr;
  trees::Node* node = layers.find(name.path, trees::Kind::leaf);
  return node ? node->record_as<graphics::LayerRecord>() : nullptr;
}

void MenusModule::wait_for_answer_keys_up() {
  platform::Platform& p = engine_.platform();
  if (!p.windows) return;
  constexpr std::uint32_t kTurnMs = 16, kLongestMs = 1000;
  for (std::uint32_t waited = 0; waited < kLongestMs && !engine_.quit_requested.load(); waited += kTurnMs) {
    const std::array<std::uint8_t, 256> keys = p.windows->keyboard_state();
    const bool held = (keys[0x0D] | keys[0x20] | keys[0x1B]) & 0x80;  // Enter, Space, Escape
    if (!held && !p.windows->mouse_state().left) return;
    engine_.pump_window_events();
    p.clock->sleep_ms(kTurnMs);
  }
}

window::MenuGlyphs* MenusModule::glyphs() {
  // Made on first use: the text system exists once the commands are installed.
  // No glyph cache: the text system may drop its own, and a menu is small.
  if (!glyphs_)
    if (text::TextSystem* t = text_.text(); t && !t->fonts().empty())
      glyphs_ = std::make_unique<window::TextMenuGlyphs>(t->source(), t->fonts(), nullptr, kMenuTextSize);
  return glyphs_.get();
}

bool MenusModule::set_menu_bar(std::string_view group_path) {
  create_tree();
  if (group_path.empty()) {
    menu_->sets[static_cast<std::size_t>(window::MenuSetId::menu_bar)].menus.clear();
    if (presenter_) presenter_->set_menu_bar(menu_->sets[static_cast<std::size_t>(window::MenuSetId::menu_bar)]);
  } else if (!window::build_menu_bar(*menu_, group_path)) {
    return false;
  }
  bar_drawn_ = false;
  return true;
}

int MenusModule::bar_inset() const {
  if (!drawn_) return 0;
  // Full screen has no bar of its own.
  const graphics::Presentation* p = graphics_.presentation();
  if (p && p->current_mode() == graphics::WindowMode::full_screen) return 0;
  return drawn_->inset();
}

void MenusModule::keep_bar() {
  platform::Window* w = engine_.main_window();
  graphics::Presentation* p = graphics_.presentation();
  auto* picture = p ? dynamic_cast<graphics::WindowPresenter*>(p->presenter(0)) : nullptr;
  if (!drawn_ || !w || !picture) return;
  const int inset = bar_inset();
  if (picture->top_inset() != inset) {
    // A picture shown 1:1 stays so: the client grows or shrinks by the bar's rows.
    const bool one_to_one = p->current_mode() == graphics::WindowMode::windowed;
    const int grow = inset - picture->top_inset();
    picture->set_top_inset(inset);
    if (one_to_one) w->set_size(w->size().width, w->size().height + grow);
    p->repaint(0);
    bar_drawn_ = false;
  }
  const platform::Size size = w->size();
  if (strip_shown_) {
    // Over the full-screen picture, which the present may have painted anew.
    drawn_->draw_bar(w->surface(size.width, size.height));
    w->present_surface_area(0, 0, size.width, drawn_->metrics().bar_height);
    return;
  }
  if (inset == 0 || (bar_drawn_ && size == bar_window_)) return;
  drawn_->draw_bar(w->surface(size.width, size.height));
  w->present_surface();
  bar_drawn_ = true;
  bar_window_ = size;
}

bool MenusModule::on_bar(int y) const {
  return y >= 0 && (y < bar_inset() || (strip_shown_ && drawn_ && y < drawn_->metrics().bar_height));
}

void MenusModule::slide_strip(int pointer_y) {
  if (!drawn_) return;
  const graphics::Presentation* p = graphics_.presentation();
  const bool full_screen = p && p->current_mode() == graphics::WindowMode::full_screen;
  switch (window::slide_strip(full_screen, drawn_->inset() > 0, strip_shown_, pointer_y, drawn_->metrics().bar_height)) {
    case window::StripChange::show: strip_shown_ = true; break;
    case window::StripChange::hide:
      strip_shown_ = false;
      // Black where the strip was (a letterbox band is not painted again), then the whole picture.
      if (platform::Window* w = engine_.main_window()) {
        const platform::Size size = w->size();
        const platform::Surface s = w->surface(size.width, size.height);
        const int rows = std::min(s.height, drawn_->metrics().bar_height);
        for (int i = 0; !s.empty() && i < s.width * rows; ++i) std::memcpy(s.pixels + 4 * static_cast<std::size_t>(i), "\0\0\0\xFF", 4);
      }
      if (graphics::Presentation* q = graphics_.presentation()) q->repaint(0);
      break;
    case window::StripChange::none: break;
  }
}

}  // namespace kivra::engine
