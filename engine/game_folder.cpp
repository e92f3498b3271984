#include "engine/game_folder.h"

namespace kivra::engine {

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// A .kpf in the folder or, as the pack scan looks there too, in its `pac`
// subfolder (either in any letter case).
bool holds_pack(const std::filesystem::path& folder, bool look_in_pac) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && lower(entry.path().extension().string()) == ".kpf") return true;
    if (look_in_pac && entry.is_directory(ec) && lower(entry.path().filename().string()) == "pac" &&
        holds_pack(entry.path(), false))
      return true;
  }
  return false;
}

}  // namespace

std::string check_game_folder(const std::filesystem::path& folder, bool program_has_game) {
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) return "the game folder " + folder.string() + " does not exist";
  if (!std::filesystem::is_directory(folder, ec)) return folder.string() + " is not a folder";
  if (program_has_game) return {};
  if (std::filesystem::is_directory(folder / "kvbin", ec)) return {};
  if (holds_pack(folder, true)) return {};
  if (std::filesystem::is_empty(folder, ec)) return "the game folder " + folder.string() + " is empty";
  return "the game folder " + folder.string() + " holds no game: no kvbin folder and no .kpf pack";
}

}  // namespace kivra::engine
