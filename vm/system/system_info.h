#pragma once
// What scripts read as system variables but other parts of the engine own:
// SystemContext is fixed at start-up (folders, command line, settings);
// SystemInfo is the live state that input, windows, sound and the renderer
// fill each frame (key counters, mouse, window events, dropped files).
// Both are plain data so headless runs and tests fill them by hand.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/local_time.h"

namespace kivra::vm::system {

inline constexpr std::size_t key_index_count = 1024;
inline constexpr std::size_t window_count = 4;
inline constexpr std::size_t command_line_entries = 9;  // the program and 8 arguments

// One input of the key index space.
struct KeyState {
  std::int64_t frame_counter = 0;  // 1, 2, ... while held; -1, -2, ... while released
  std::uint64_t press_count = 0;
  bool held = false;
};

struct SystemInfo {
  std::array<KeyState, key_index_count> keys{};
  std::array<std::int32_t, window_count> mouse_x{}, mouse_y{};  // picture coordinates
  std::int32_t last_key = 0;
  std::int32_t last_button = 0;
  std::int64_t last_menu_command = 0;
  // Window number + 1 of the last maximise, minimise, close-notify and
  // title-bar double-click event; 0 for none (scripts write 0 to consume).
  std::uint8_t maximise_event = 0, minimise_event = 0, close_event = 0, title_click_event = 0;
  std::vector<std::string> dropped_files;  // CP932
  std::uint32_t dropped_file_count = 0;    // what scripts see; at most dropped_files.size()
  bool sound_in_use = false;
  bool gpu_drawing = false;
  std::int32_t desktop_bits_per_pixel = 32;
  std::int32_t desktop_width = 0, desktop_height = 0;
  std::uint8_t directx_version = 0;
};

struct SystemContext {
  // CP932: entry 0 the program path, then at most 8 game arguments.
  std::vector<std::string> command_line;
  // Host paths (UTF-8); scripts see them in CP932 with "\" separators.
  std::string game_folder, data_folder, save_folder;
  std::uint8_t os_version_code = 255;
  bool debug_mode = false;
  std::int32_t save_location_mode = 0;
  std::int32_t user_preference = 0;
  bool data_folder_read_only = false;
  // The wall clock; empty: the platform's. The start time is taken when the
  // system variables are installed unless given.
  std::function<platform::LocalTime()> local_time;
  bool has_start_time = false;
  platform::LocalTime start_time;
};

}  // namespace kivra::vm::system
