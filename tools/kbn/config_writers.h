#pragma once
// Writers of the three configuration files: the engine configuration
// kvbin\kvcfg.kbn (screen, window, search order and mode switches from the
// game's project), the user settings kvcfg.dat and the save location
// kvsfs.dat (32 little-endian integers each).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vm/compiled/file_stamp.h"

namespace kivra::kbn {

struct EngineConfig {
  compiled::FileStamp stamp;
  std::array<std::uint8_t, 8> header_rest{};  // bytes 8-15, not examined
  std::uint32_t screen_width = 800;           // 0 x 0: the desktop size
  std::uint32_t screen_height = 600;
  std::uint32_t window_visible = 1;
  std::array<std::uint8_t, 8> image_extensions{1, 2, 3, 4, 5, 6, 7, 0};
  std::array<std::uint8_t, 4> sound_extensions{1, 2, 0, 0};
  std::uint32_t frame_thread = 0;  // 0 or 1
  std::uint32_t debug_mode = 0;
  std::uint32_t sound_mode = 1;
  std::uint32_t resizable = 0;
  std::uint32_t window_frame = 1;
  std::uint32_t unused60 = 0;
  std::uint32_t loose_first_developing = 1;
  std::uint32_t loose_first_packaged = 0;
  std::uint32_t unused72 = 0;
  std::string title;  // CP932, at most 65535 bytes (the engine takes 128)
};

std::vector<std::uint8_t> write_engine_config(const EngineConfig& config);

inline constexpr std::size_t kSettingsFieldCount = 32;
using SettingsFields = std::array<std::int32_t, kSettingsFieldCount>;

// The field indexes the engine reads from kvcfg.dat.
enum UserSettingIndex : std::size_t {
  kUserMovieRenderer = 0,
  kUserAllowSse = 2,
  kUserAllowSse2 = 3,
  kUserWorkerThreads = 4,
  kUserKeepDesktopMode = 6,
  kUserFullScreenScaling = 7,
  kUserDrawingMode = 8,
  kUserTitleDoubleClick = 9,
  kUserPreference = 10,
  kUserNoHardwareVertices = 12,
  kUser16BitTextures = 13,
  kUserTextureOption = 14,
  kUserNoDesktopComposition = 22,
  kUserScriptValue = 23,
};
inline constexpr std::size_t kSaveLocationIndex = 21;

// The fields as the settings tool writes them by default.
SettingsFields default_user_settings();
std::vector<std::uint8_t> write_settings_fields(const SettingsFields& fields);
// kvsfs.dat with the save location mode (0-3) at its index, the rest 0.
std::vector<std::uint8_t> write_save_location(std::int32_t mode);

}  // namespace kivra::kbn
