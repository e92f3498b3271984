/*
 * Tests a folder from the most basic failure onwards and returns the message for the first one
 * that applies, or an empty string as soon as a sign of a game is found.
 */
#include "engine/game_folder.h"

namespace kivra::engine {

std::string check_game_folder(const std::filesystem::path& folder, bool program_has_game) {
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) return "the game folder " + folder.string() + " does not exist";
  if (!std::filesystem::is_directory(folder, ec)) return folder.string() + " is not a folder";
  if (program_has_game) return {};
  if (std::filesystem::is_directory(folder / "kvbin", ec)) return {};
  // A folder that cannot be opened yields no entries here instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string ext = entry.path().extension().string();
    // Only ASCII letters are lowered, so "DATA.KPF" matches and other bytes stay unchanged.
    for (auto& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".kpf" && entry.is_regular_file(ec)) return {};
  }
  if (std::filesystem::is_empty(folder, ec)) return "the game folder " + folder.string() + " is empty";
  return "the game folder " + folder.string() + " holds no game: no kvbin folder and no .kpf pack";
}

}  // namespace kivra::engine
