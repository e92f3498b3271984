#pragma once
// The engine configuration file kvbin\kvcfg.kbn, made by the script compiler
// from the game's project: screen size, window switches, the extension
// preference lists of the loader, the frame-thread, debug and sound modes,
// the order of loose files and packs, and the window title. Two steps: the
// layout is read as it is (parse), then checked and turned into the settings
// the engine runs with (derive), with the file's message numbers.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"

namespace kivra::config {

// The layout, field by field (little-endian).
struct EngineConfigFile {
  std::array<std::uint8_t, 16> header{};       // compiled-file header, not examined
  std::uint32_t screen_width = 0;              // 16
  std::uint32_t screen_height = 0;             // 20
  std::uint32_t window_visible = 0;            // 24, low byte
  std::array<std::uint8_t, 8> image_extensions{};  // 28, first 7 used
  std::array<std::uint8_t, 4> sound_extensions{};  // 36, first 2 used
  std::uint32_t frame_thread = 0;              // 40, 0 or 1
  std::uint32_t debug_mode = 0;                // 44, low byte
  std::uint32_t sound_mode = 0;                // 48, low byte
  std::uint32_t resizable = 0;                 // 52, low byte
  std::uint32_t window_frame = 0;              // 56, low byte
  std::uint32_t unused60 = 0;
  std::uint32_t loose_first_developing = 0;    // 64, low byte
  std::uint32_t loose_first_packaged = 0;      // 68, low byte
  std::uint32_t unused72 = 0;
  std::uint16_t title_length = 0;              // 76
  std::string title;                           // 78: the CP932 bytes of the title that are in the file
  bool operator==(const EngineConfigFile&) const = default;
};

inline constexpr std::size_t kEngineConfigFixedSize = 78;  // everything before the title bytes
inline constexpr std::size_t kMaxTitleBytes = 128;

// A refusal: its message number and, for a damaged file, what is wrong.
struct ConfigError {
  int number = 0;
  std::string fault;  // for kMsgCompiledFileDamaged; empty otherwise
};

struct ParsedEngineConfig {
  std::optional<EngineConfigFile> file;
  ConfigError error;  // when file is empty
};

// Reads the layout; only a file shorter than its fixed part is damaged here.
// A title that runs past the end keeps the bytes there are, for the checks.
ParsedEngineConfig parse_engine_config_file(std::span<const std::uint8_t> bytes);

// What the engine runs with.
struct GameSettings {
  int screen_width = 0;
  int screen_height = 0;
  bool visible_at_start = true;
  std::array<std::uint8_t, 7> image_extensions{};  // image codes: 1 .png 2 .bmp 3 .jpg 4 .gif 5 .psb 6 .webp
  std::array<std::uint8_t, 2> sound_extensions{};  // sound codes: 1 .ogg 2 .wav
  bool threaded_frames = false;
  bool debug_mode = false;
  std::uint8_t sound_mode = 1;   // 0 none; 1 sound, silent when the device fails; 2 sound expected
  bool resizable = false;
  bool window_frame = true;      // caption and frame; false: borderless
  bool loose_first_developing = false;
  bool loose_first_packaged = false;
  std::string title = " ";       // CP932; an empty title is one space
  int texture_width = 256;       // smallest of 256..2048 holding the screen, else 4096
  int texture_height = 256;
  bool operator==(const GameSettings&) const = default;
};

struct DesktopSize {
  int width = 0;
  int height = 0;
};

// The power-of-two texture size that holds `extent`: 256, 512, 1024, 2048, else 4096.
int texture_extent_for(int extent);

struct DerivedGameSettings {
  std::optional<GameSettings> settings;
  ConfigError error;  // when settings is empty
};

// Checks the values in the engine's order and derives the settings: a 0 x 0
// screen is the desktop size, otherwise 128..8192 x 16..8192 (else 901020);
// a title over 128 bytes gives 901000 and one that runs past the end of the
// file is damage (901050); the frame-thread mode must be 0 or 1 (else 901020).
DerivedGameSettings derive_game_settings(const EngineConfigFile& file, DesktopSize desktop);

using ConfigFileSource = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view name)>;

// Reads kvbin\kvcfg.kbn through `source` (which reports a missing file
// itself, 104060) and derives the settings; a refusal is reported (fatal)
// through `reporter`. nullopt means start-up stops.
std::optional<GameSettings> read_engine_configuration(const ConfigFileSource& source, DesktopSize desktop,
                                                      Reporter& reporter);

}  // namespace kivra::config
