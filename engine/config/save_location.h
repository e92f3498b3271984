#pragma once
// Where saves go. kvsfs.dat (optional, in the program folder) holds the save
// location mode in field 21; the mode picks the program folder or a user
// folder, and the user folders get a suffix named by the maker and the game
// identifier: "<maker>_SaveData/<game>/save/". The identifiers come from the
// game's build settings, so they are checked to be plain folder names before
// they become parts of a path.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace kivra::platform {
class HostFiles;
}

namespace kivra::config {

inline constexpr std::size_t kSaveLocationIndex = 21;

enum class SaveMode : std::uint8_t {
  program_folder = 0,   // save/ in the program folder
  data_home = 1,        // the user's application-data folder + suffix
  documents = 2,        // the user's documents folder + suffix
  my_games = 3,         // documents + "My Games" + suffix
};

// The folder names of the save suffix.
struct SaveIdentity {
  std::string maker = "KIVRA";
  std::string game = "Game";
};

// A name that can only mean one folder: 1-255 printable ASCII characters,
// no "/" or "\", and not made of dots alone ("." and ".." step out of place).
bool is_plain_folder_name(std::string_view name);

// The mode of kvsfs.dat: field 21 when it is 0-3, else 0.
SaveMode save_mode_from(std::span<const std::uint8_t> file_bytes);

struct SaveFolder {
  std::string path;     // host path ending in "/"
  SaveMode mode = SaveMode::program_folder;  // the mode the path follows
  std::string problem;  // why the asked mode could not be used (then mode 0 is); empty when it was
};

// The save folder of a mode. A user-folder mode whose identifiers are not
// plain names, or whose special folder is unknown or not absolute, falls back
// to the program folder and says why. `program_folder` is a host path.
SaveFolder save_folder_for(SaveMode mode, const std::string& program_folder,
                           const platform::SpecialFolders& folders, const SaveIdentity& identity);

// Reads kvsfs.dat of the program folder (missing: mode 0) and places the
// save folder. Never fails.
SaveFolder read_save_location(const platform::HostFiles& program_folder, const platform::SpecialFolders& folders,
                              const SaveIdentity& identity);

}  // namespace kivra::config
