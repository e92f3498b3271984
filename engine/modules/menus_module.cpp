#include "engine/modules/menus_module.h"

#include "engine/drawn_input_box.h"
#include "engine/engine.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/scripts_module.h"
#include "engine/modules/text_module.h"
#include "graphics/layers/layer_record.h"
#include "vm/system/engine_system_variables.h"

namespace kivra::engine {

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
    if (menu_ && window::run_pending_popup(*menu_)) engine_.pacer().rebase();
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
    // The engine-drawn presenter needs the text pipeline; until then a
    // popup offers nothing and delivers 0.
    presenter_ = std::make_unique<window::NullMenuPresenter>();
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

}  // namespace kivra::engine
