#pragma once
// The window and input commands: the input switches (input_switch), the
// cursor (cursor), the window command (window), hiding a sub-window (window_hide), reading a
// window's state (window_info) and the screen settings (screen). They work
// on the window records and the input state; what only the platform can do
// (moving a real window, full screen, the timers and the pause switch of
// the script machine) goes through the host the engine gives.
#include <cstdint>
#include <string_view>

#include "vm/core/vm.h"
#include "window/cursor.h"
#include "window/input_state.h"
#include "window/window_effects.h"
#include "window/window_records.h"

namespace kivra::window {

inline constexpr int kMsgWindowValue = 101310;    // a value the window command does not take
inline constexpr int kMsgWindowNoTitle = 101320;  // a new sub-window needs a title
inline constexpr int kMsgHideMainWindow = 101330;
inline constexpr int kMsgLayerSetMissing = 101250;
inline constexpr int kMsgMenuGroupMissing = 101250;  // (command name, path)

class WindowHost {
public:
  virtual ~WindowHost() = default;
  // The record changed in what the window shows (title, visibility,
  // position, size, allowed boxes, resizable frame): bring the real window along.
  // False when a new sub-window could not be opened (the command fails).
  virtual bool apply(const WindowRecord& record) = 0;
  // The window is to show the layer set `name` names. A set of no size
  // is refused: the host tells the player and ends the engine.
  enum class LayerSetAnswer { shown, missing, no_size };
  virtual LayerSetAnswer show_layer_set(int window, std::string_view name) = 0;
  virtual void raise(int window) = 0;
  virtual void set_full_screen(bool on) = 0;
  virtual void minimise(int window, bool hide) = 0;
  virtual void restore(int window) = 0;
  virtual void toggle_maximised(int window) = 0;
  // The outer rectangle's top-left on the desktop and the measured client size.
  virtual std::array<int, 2> outer_position(int window) = 0;
  virtual Extent client_size(int window) = 0;
  virtual Extent game_size() = 0;
  virtual Extent desktop_size() = 0;
  // The screen settings: the pause switch, a new game size, a timer.
  virtual void set_run_while_inactive(bool run) = 0;
  virtual void set_game_size(int width, int height) = 0;
  virtual void set_timer_running(int timer, bool running) = 0;
  virtual void set_screen_saver_allowed(bool allowed) = 0;
  virtual void set_cursor_shown(bool shown) = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  // The named layer's picture becomes the cursor (a missing layer changes nothing).
  virtual void set_cursor_from_layer(std::string_view layer, std::int64_t hot_x, std::int64_t hot_y) = 0;
  // Puts the pointer at a picture position of window 0; a side not given stays.
  virtual void move_pointer(std::optional<int> x, std::optional<int> y) = 0;
  // Builds the window's menu bar from a menu-tree group (an empty path
  // removes it); false when the group does not exist.
  virtual bool set_menu_bar(int window, std::string_view group_path) = 0;
  // Beyond what the record shows: the stacking order, a flash, the layers
  // whose pixels drag and shape the window (an empty name removes one, a
  // missing layer changes nothing), and the number of the display window 0
  // is on, from 0 in the desktop's order.
  virtual void set_stacking(int window, Stacking stacking) = 0;
  virtual void flash(int window, FlashRequest request) = 0;
  virtual void set_drag_area(int window, std::string_view layer) = 0;
  virtual void set_shape(int window, std::string_view layer) = 0;
  virtual int monitor() = 0;
};

struct WindowCommandContext {
  WindowRecords& records;
  InputState& input;
  WindowHost& host;
  CursorState& cursor;
};

void install_window_commands(vm::Vm& vm, WindowCommandContext& context);

}  // namespace kivra::window
