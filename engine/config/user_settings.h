#pragma once
// The user settings of kvcfg.dat (written by the settings tool and by the
// script command that stores the user value): what each of its fields
// selects, the built-in values that stay when a field holds a code outside
// its list, reading the file from the program folder and storing the user
// value back into it.
#include <array>
#include <cstdint>
#include <span>

#include "engine/config/settings_fields.h"

namespace kivra::platform {
class HostFiles;
}

namespace kivra::config {

// How the game is drawn (field 8).
enum class DrawingMode : std::uint8_t {
  gpu_level3 = 0,  // Direct3D with every pixel-shader effect
  gpu_level2 = 1,
  gpu_level1 = 2,  // Direct3D without pixel-shader effects
  cpu = 3,         // the CPU compositor, no pixel-shader effects
};

struct UserSettings {
  bool movie_renderer = true;            // 0: put the video mixing renderer into window movies
  bool allow_sse = true;                 // 2
  bool allow_sse2 = true;                // 3: also lets the image preload command queue requests
  bool single_worker = false;            // 4: code 0 limits the worker threads to one
  bool keep_desktop_mode = true;         // 6: full screen keeps the desktop's display mode
  int full_screen_scaling_rule = 1;      // 7: rule 0 (unscaled) .. 3 (stretch); 1 fits
  DrawingMode drawing_mode = DrawingMode::cpu;  // 8
  bool title_double_click = false;       // 9: the engine takes double clicks on the title bar
  bool user_preference = false;          // 10: read by scripts as a system variable
  bool no_hardware_vertices = false;     // 12: the Direct3D device never tries hardware vertex processing
  bool textures_16bit = false;           // 13: A4R4G4B4 instead of A8R8G8B8 textures
  bool texture_option = false;           // 14: works together with field 13
  bool no_desktop_composition = false;   // 22: switch desktop composition off at start-up
  std::uint8_t user_value = 0;           // 23: 0-3, read and set by scripts
  // Set by every read of the file, whatever it holds: the renderer's two
  // work sizes and three further renderer switches, all off.
  int renderer_work_width = 512;
  int renderer_work_height = 256;
  std::array<bool, 3> further_renderer_switches{};

  bool operator==(const UserSettings&) const = default;
  bool direct3d() const { return drawing_mode != DrawingMode::cpu; }
  bool pixel_shader_effects() const {
    return drawing_mode == DrawingMode::gpu_level3 || drawing_mode == DrawingMode::gpu_level2;
  }
};

// The fields of kvcfg.dat the engine reads.
inline constexpr std::size_t kMovieRendererIndex = 0;
inline constexpr std::size_t kAllowSseIndex = 2;
inline constexpr std::size_t kAllowSse2Index = 3;
inline constexpr std::size_t kWorkerThreadsIndex = 4;
inline constexpr std::size_t kKeepDesktopModeIndex = 6;
inline constexpr std::size_t kScalingRuleIndex = 7;
inline constexpr std::size_t kDrawingModeIndex = 8;
inline constexpr std::size_t kTitleDoubleClickIndex = 9;
inline constexpr std::size_t kUserPreferenceIndex = 10;
inline constexpr std::size_t kNoHardwareVerticesIndex = 12;
inline constexpr std::size_t k16BitTexturesIndex = 13;
inline constexpr std::size_t kTextureOptionIndex = 14;
inline constexpr std::size_t kNoDesktopCompositionIndex = 22;
inline constexpr std::size_t kUserValueIndex = 23;

// Applies the fields in index order (a code outside a field's list leaves
// its value as it is), then sets the fixed values.
void apply_user_settings(const SettingsFields& fields, UserSettings& settings);
UserSettings user_settings_from(std::span<const std::uint8_t> file_bytes);

// Reads kvcfg.dat of the program folder into `settings`; false when the
// file cannot be read (the caller shows kUserSettingsUnreadableText and
// stops start-up), leaving `settings` as it was.
bool read_user_settings(const platform::HostFiles& program_folder, UserSettings& settings);

enum class StoreResult {
  stored,
  refused_value,  // not 0-3: neither the file nor `settings` changes
  unreadable,     // kvcfg.dat could not be read: show kUserSettingsUnreadableText
  unwritable,     // the new file could not be written: show kUserSettingsUnwritableText
};

// Stores the user value into field 23 of kvcfg.dat: the file is read, the
// field replaced and the whole file written to a temporary file that is
// renamed over it, so a failure at any point keeps the previous file. Only a
// stored value changes settings.user_value.
StoreResult store_user_value(platform::HostFiles& program_folder, int value, UserSettings& settings);

}  // namespace kivra::config
