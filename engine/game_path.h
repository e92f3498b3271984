#pragma once
// Game-relative names (code page 932, "\" or "/" separators) made into host
// paths inside the game folder. A name that is absolute, has a drive letter,
// or climbs out of the folder with ".." is refused, so names from game data
// cannot reach other files.
#include <filesystem>
#include <optional>
#include <string_view>

namespace kivra::engine {

std::optional<std::filesystem::path> game_file_path(const std::filesystem::path& game_folder,
                                                    std::string_view cp932_name);

}  // namespace kivra::engine
