#pragma once
// The four window records (0 the main window, 1-3 sub-windows) and the
// rules a window's events follow, kept free of any platform: closing by
// the record's close mode, minimising and maximising only when allowed
// (recorded for the scripts), the aspect kept while resizing, and dropped
// files handed to the scripts by name.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vm/system/system_info.h"
#include "window/scaling.h"

namespace kivra::window {

inline constexpr int window_records = 4;
inline constexpr std::size_t max_title_bytes = 260;
inline constexpr std::size_t max_dropped_files = 65536;
inline constexpr std::size_t max_dropped_name_bytes = 520;

enum class CloseMode : std::uint8_t { notify = 0, ask = 1, quit = 2, close_window = 3 };

struct WindowRecord {
  int number = 0;
  bool exists = false;  // window 0 from the main window's creation; others from the window command
  int x = 0, y = 0;
  int width = 128, height = 128;  // client size
  int transparency = 255;         // stored only
  bool visible = false;
  CloseMode close_mode = CloseMode::notify;
  bool maximise_allowed = true, minimise_allowed = true;
  std::string title = " ";        // code page 932
  bool active = false;
  bool minimised = false, maximised = false, full_screen = false;
  bool resizable = false;         // the player may drag the frame (window 0)
  std::string layer_set;          // the layer set the window shows
  std::string menu;               // the menu tree group of its menu bar
  int stacking = 0;               // 0 normal, 1 topmost, 2 bottom, 3 just above window 0
  std::optional<bool> maximise_box;  // shown or hidden by the window command; else as made
  std::string shape, drag_area;   // the layers that shape the window and drag it
  // What a command changed and the real window has still to follow.
  bool place_pending = false, size_pending = false, visibility_pending = false, frame_pending = false;
};

using WindowRecords = std::array<WindowRecord, window_records>;
WindowRecords make_window_records(int game_width, int game_height);

// At most 260 bytes, never cutting a double-byte character; a space when empty.
std::string window_title(std::string_view cp932_title);

// Whether the player may resize the frame. A desktop offers the maximise box
// only on a frame that may change size, so asking for the box makes it so.
inline bool frame_resizable(const WindowRecord& w) { return w.resizable || w.maximise_box.value_or(false); }

// What the engine does after a window event.
struct Reaction {
  bool quit = false;          // the engine ends
  bool close_window = false;  // this window closes, the engine goes on
  bool restore = false;       // undo what the system did (a blocked minimise or maximise)
  std::optional<Extent> resize_to;
};

// The close box. notify records window + 1 for the scripts; ask shows the
// question (ask() true for Yes); quit ends; close_window closes only it.
Reaction on_close(const WindowRecord& w, vm::system::SystemInfo& info, const std::function<bool()>& ask);
Reaction on_minimised(WindowRecord& w, vm::system::SystemInfo& info);
Reaction on_maximised(WindowRecord& w, vm::system::SystemInfo& info);
// A new client size of window 0 while windowed: back to the game's aspect.
Reaction on_resized(WindowRecord& w, Extent size, Extent game, Extent desktop);

// One drop: the host paths (UTF-8) of the dropped files, in order. The
// scripts see CP932 names with "\" separators, folders ending in "\";
// a name that cannot be given whole (too long or not CP932) is skipped.
// `is_folder` says whether a path names a folder.
void take_dropped_files(const std::vector<std::string>& host_paths, vm::system::SystemInfo& info,
                        const std::function<bool(const std::string&)>& is_folder);

}  // namespace kivra::window
