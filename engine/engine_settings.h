#pragma once
// Settings of the engine itself, beyond what a game's compiled data says:
// the key text and pack-name permutation the game's data was made with (our
// defaults unless a game says otherwise), the development helpers (editor,
// compile command) and the single-instance behaviour. They come, lowest
// first, from the built-in defaults, the game folder's settings file
// (key=value lines, '#' comments) and `--set KEY=VALUE` options.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/frame_archive_defaults.h"

namespace kivra::engine {

inline constexpr const char* kSettingsFileName = "kivra-settings.txt";

struct EngineSettings {
  std::string script_key_text;                                 // its CRC-32 is the script key
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pack_name_swaps;
  std::uint8_t pack_name_mask;                                  // XORed into pack entry names
  // XORed into every stored frame-archive stream, byte j with entry j mod 16;
  // written as 32 hex digits.
  FrameArchiveMask frame_archive_mask = kDefaultFrameArchiveMask;
  // The editor "編集" starts: words split on blanks ("..." keeps blanks),
  // {path} and {line} filled in each word; empty: xdg-open {path}.
  std::string editor;
  // Run in the game folder before start-up when the data is loose (same
  // template rules, {folder} filled); empty: none.
  std::string compile_command;
  // The settings tool "/kvcfg" starts; relative names are in the game folder.
  std::string settings_tool = "エンジン設定";
  bool activate_running_instance = false;  // a second start raises the first
  std::uint32_t start_guard_timeout_ms = 5000;
  std::string lock_folder;                 // empty: the platform default
  std::optional<bool> debug_mode;          // overrides the game's debug switch
  // How far (percent of the full travel) a joystick axis must move to count as pressed.
  int joystick_dead_zone_percent = 25;
  // The script machine's quick forms of its busiest commands; off runs every
  // instruction through its handler (same results, slower), to tell a fault
  // of the quick forms from one of the handlers.
  bool vm_quick_forms = true;
  // The folder names of the save suffix "<maker>_SaveData/<game>/save/";
  // checked to be plain names when the save folder is placed.
  std::string save_maker = "KIVRA";
  std::string save_game = "Game";
  // Forces the pixel-routine tier ("scalar", "sse2", "avx2") for tests and
  // bug reports; empty: chosen from the processor and the user settings.
  std::string pixel_routines;
  // The face names games ask for and the installed families standing for
  // them: "face=family;..." (UTF-8); the default names the IPA fonts.
  std::string font_aliases;

  EngineSettings();
};

// Sets one key; false (with a message) for an unknown key or a bad value,
// which leaves the setting as it was.
bool apply_setting(EngineSettings& settings, std::string_view key, std::string_view value,
                   std::string& error);
// Reads settings text (named `source` in messages); bad lines are skipped
// with a message each in `problems`.
void load_settings_text(EngineSettings& settings, std::string_view text, const std::string& source,
                        std::vector<std::string>& problems);
// Reads a settings file; a missing file is no error. Bad lines are skipped
// with a message each in `problems`.
void load_settings_file(EngineSettings& settings, const std::filesystem::path& file,
                        std::vector<std::string>& problems);

// The 256-entry pack-name permutation: the identity with the swaps applied in order.
std::array<std::uint8_t, 256> pack_name_permutation(const EngineSettings& settings);
std::uint32_t script_key(const EngineSettings& settings);

// Splits a command template into words and fills {name} placeholders from
// `values`; never passes through a shell. Empty result for an empty template.
std::vector<std::string> expand_command(std::string_view templ,
                                        const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace kivra::engine
