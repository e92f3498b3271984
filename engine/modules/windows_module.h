#pragma once
// Windows and input: the four window records and their event rules (close
// modes, minimise and maximise, the aspect kept while resizing, dropped
// files), full screen with or without a change of display mode, the
// sub-windows 1-3 (a platform window each, opened by the window command,
// showing its own layer set), the window and input commands, and each frame the
// input stage that samples keyboard and mouse into the scripts' key state
// and lets the script machine pause while the window is inactive. Scripted
// input (--input-script) and its recording (--record-input) hook every
// event turn of the platform.
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "base/module.h"
#include "window/answer_recording.h"
#include "window/input_script.h"
#include "window/input_state.h"
#include "window/window_commands.h"
#include "window/window_records.h"

namespace kivra::platform {
struct Event;
}

namespace kivra::engine {

class Engine;
class ConfigurationModule;
class ScriptsModule;
class GraphicsModule;
class MenusModule;

class WindowsModule : public Module, private window::WindowHost {
public:
  WindowsModule(Engine& engine, ConfigurationModule& configuration, ScriptsModule& scripts, GraphicsModule& graphics,
                MenusModule& menus);
  ~WindowsModule() override;
  const char* name() const override { return "windows"; }
  void bind(ModuleBinder& binder) override;

  window::WindowRecords& records() { return records_; }
  window::InputState& input() { return input_; }
  std::uint64_t turn() const { return turn_; }

private:
  bool create_window_records();
  bool apply_window_mode();
  int input_stage();
  void on_event(const platform::Event& e);
  bool on_close(const platform::Event& e);
  bool window_active() const;
  // The window number (0-3) of a platform window id; -1 for none of ours.
  int number_of(std::uint32_t id);
  bool apply_sub_window(const window::WindowRecord& record);
  void close_sub_window(int number);
  // Full screen: the mode change the user settings ask for, then the drawing size.
  bool enter_full_screen(platform::Window& w);
  void fit_full_screen();
  window::PointerMapping pointer_mapping() const;
  // Window n's client points to its picture (1:1 for a sub-window).
  window::PointerMapping pointer_mapping_of(int window) const;
  // The layer a script names, as an absolute path (empty when it names none),
  // and its pixels as a mask (nothing while it has none).
  std::string layer_path_of(std::string_view layer);
  std::optional<window::LayerMask> layer_mask(const std::string& path);
  // Whether a client point of the window is on a non-black pixel of the layer.
  bool on_drag_layer(int window, const std::string& path, int client_x, int client_y);
  // A shape is made at the next input stage, once its layer has pixels, and
  // made again for a new client size ("/" gives the whole window back).
  void apply_pending_shapes();
  void reshape(int window);
  std::array<std::string, window::window_records> shapes_, pending_shapes_;
  void before_poll();
  void queue_answers(const window::InputScriptTurn& turn);
  void after_poll(const std::vector<platform::Event>& events);
  vm::system::SystemInfo* info();

  // WindowHost
  bool apply(const window::WindowRecord& record) override;
  LayerSetAnswer show_layer_set(int window, std::string_view name) override;
  void raise(int window) override;
  void set_full_screen(bool on) override;
  void minimise(int window, bool hide) override;
  void restore(int window) override;
  void toggle_maximised(int window) override;
  std::array<int, 2> outer_position(int window) override;
  window::Extent client_size(int window) override;
  window::Extent game_size() override;
  window::Extent desktop_size() override;
  void set_run_while_inactive(bool run) override;
  void set_game_size(int width, int height) override;
  void set_timer_running(int timer, bool running) override;
  void set_screen_saver_allowed(bool allowed) override;
  void set_cursor_shown(bool shown) override;
  void set_cursor_shape(window::CursorShape shape) override;
  void set_cursor_from_layer(std::string_view layer, std::int64_t hot_x, std::int64_t hot_y) override;
  void move_pointer(std::optional<int> x, std::optional<int> y) override;
  bool set_menu_bar(int window, std::string_view group_path) override;
  // In windows_module_effects.cpp.
  void set_stacking(int window, window::Stacking stacking) override;
  void flash(int window, window::FlashRequest request) override;
  void set_drag_area(int window, std::string_view layer) override;
  void set_shape(int window, std::string_view layer) override;
  int monitor() override;

  Engine& engine_;
  ConfigurationModule& configuration_;
  ScriptsModule& scripts_;
  GraphicsModule& graphics_;
  MenusModule& menus_;  // the menu bar above the picture
  window::WindowRecords records_{};
  window::InputState input_;
  window::CursorState cursor_;
  std::unique_ptr<window::WindowCommandContext> context_;
  window::InputScript script_;
  bool replaying_ = false;
  std::ofstream record_;
  std::unique_ptr<window::AnswerRecording> recorded_answers_;  // writes into record_
  std::uint64_t turn_ = 0;
  std::uint64_t drop_turn_ = 0;
  std::vector<std::string> drops_;
  bool screen_saver_allowed_ = true;
  int joysticks_ = 0;
  std::optional<window::Extent> mode_size_;  // full screen in a changed display mode of this size
};

}  // namespace kivra::engine
