#pragma once
// Checks that a folder can be run as a game before the engine starts: it
// must exist and hold compiled data (a kvbin folder or a .kpf pack, loose or
// in its pac subfolder), unless the program carries its game appended.
#include <filesystem>
#include <string>

namespace kivra::engine {

// Empty when the folder is usable, else a message for the player.
std::string check_game_folder(const std::filesystem::path& folder, bool program_has_game);

}  // namespace kivra::engine
