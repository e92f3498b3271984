#pragma once
// Menus and the system's own dialogs: the menu tree "M0" with its commands
// and built menu sets, the pending popup shown at the end of the frame
// step (drawn by the engine over a real window's picture), the
// notification-icon command with the desktop's icon, the message and input
// command and the clipboard commands over the platform's boxes, dialogs and
// clipboard, and the engine-drawn input box where the desktop has no input
// dialog.
#include <memory>
#include <optional>
#include <string_view>

#include "base/module.h"
#include "window/clipboard_commands.h"
#include "window/dialog_commands.h"
#include "window/drawn_menu_presenter.h"
#include "window/menu_commands.h"
#include "window/tray_notification_icon.h"

namespace kivra::graphics {
struct LayerRecord;
}

namespace kivra::engine {

class Engine;
class GraphicsModule;
class ScriptsModule;
class TextModule;

class MenusModule : public Module {
public:
  MenusModule(Engine& engine, ScriptsModule& scripts, GraphicsModule& graphics, TextModule& text);
  ~MenusModule() override;
  const char* name() const override { return "menus"; }
  void bind(ModuleBinder& binder) override;

  // Valid once the menu tree is created (start-up or the commands).
  window::MenuContext& menu() { return *menu_; }
  window::MenuTree& tree() { return *tree_; }
  // Headless runs answer popups from here; null with a real window.
  window::ScriptedMenuPresenter* scripted_presenter() { return scripted_; }
  // A real window's menus, drawn by the engine; null in a headless run.
  window::DrawnMenuPresenter* drawn_presenter() { return drawn_; }

  // The window command's menu bar: built from a group path (empty removes
  // it); false when the group does not exist.
  bool set_menu_bar(std::string_view group_path);
  // The rows the drawn menu bar takes at the top of the main window's
  // client area (0 without a bar, and in full screen).
  int bar_inset() const;
  // Whether a press at client row y is on the bar (or on the full-screen strip).
  bool on_bar(int y) const;
  // A press on the bar: tracked at the end of the frame step.
  void press_bar(int x, int y) { bar_press_ = window::MenuPoint{x, y}; }
  // The full-screen strip follows the pointer (client row y) each frame.
  void slide_strip(int pointer_y);

private:
  void create_tree();
  // The game reads held keys each frame: the Enter, Space or Escape (or
  // the button) that answered a box must be up before it goes on, or the
  // game would take it as its own press. Waits at most a second.
  void wait_for_answer_keys_up();
  // The layer a script path names (the notification icon's), or null.
  const graphics::LayerRecord* find_layer(std::string_view path);
  window::MenuGlyphs* glyphs();
  void keep_bar();

  Engine& engine_;
  ScriptsModule& scripts_;
  GraphicsModule& graphics_;
  TextModule& text_;
  std::unique_ptr<platform::Dialogs> drawn_input_;  // with a real window
  std::unique_ptr<window::MenuTree> tree_;
  std::unique_ptr<window::MenuPresenter> presenter_;
  window::ScriptedMenuPresenter* scripted_ = nullptr;
  window::DrawnMenuPresenter* drawn_ = nullptr;
  std::unique_ptr<window::MenuGlyphs> glyphs_;
  bool bar_drawn_ = false;  // the surface holds the bar as built
  bool strip_shown_ = false;
  platform::Size bar_window_;
  std::optional<window::MenuPoint> bar_press_;
  std::unique_ptr<window::MenuContext> menu_;
  std::unique_ptr<window::TrayNotificationIcon> icon_;
  window::DialogContext dialogs_;
  window::ClipboardContext clipboard_;
};

}  // namespace kivra::engine
