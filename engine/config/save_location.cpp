/*
 * Chooses the host folder for saves. The reader starts with the program-folder mode, replaces it
 * when the optional file can be read, and passes it to the path builder. The builder fills in the
 * program-folder path first and overwrites it only after the identifiers and the base folder have
 * passed, so each early return already carries a path.
 */
#include "engine/config/save_location.h"

#include "engine/config/config_messages.h"
#include "engine/config/settings_fields.h"
#include "platform/host_files.h"

namespace kivra::config {
namespace {

std::string with_slash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

bool is_plain_folder_name(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  bool only_dots = true;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || c == '/' || c == '\\') return false;
    // One other character is enough: "..a" passes, "..." does not.
    if (c != '.') only_dots = false;
  }
  return !only_dots;
}

SaveMode save_mode_from(std::span<const std::uint8_t> file_bytes) {
  // Field 21 is bytes 84 to 87, so a file that ends before them gives mode 0.
  const std::int32_t mode = read_settings_fields(file_bytes)[kSaveLocationIndex];
  return mode >= 0 && mode <= 3 ? static_cast<SaveMode>(mode) : SaveMode::program_folder;
}

SaveFolder save_folder_for(SaveMode mode, const std::string& program_folder,
                           const platform::SpecialFolders& folders, const SaveIdentity& identity) {
  SaveFolder result;
  result.path = with_slash(program_folder) + "save/";
  if (mode == SaveMode::program_folder) return result;

  const std::string& base = mode == SaveMode::data_home ? folders.data_home : folders.documents;
  if (!is_plain_folder_name(identity.maker) || !is_plain_folder_name(identity.game)) {
    result.problem = "the maker name or game identifier of the save folder is not a plain folder name";
    return result;
  }
  // A relative base would make the save folder depend on the current directory.
  if (base.empty() || base.front() != '/') {
    result.problem = mode == SaveMode::data_home ? "the user's data folder is unknown"
                                                 : "the user's documents folder is unknown";
    return result;
  }
  // With base "/home/u/Documents" and the default identity, my_games gives "/home/u/Documents/My
  // Games/KIVRA_SaveData/Game/save/".
  std::string path = with_slash(base);
  if (mode == SaveMode::my_games) path += "My Games/";
  path += identity.maker + "_SaveData/" + identity.game + "/save/";
  result.path = std::move(path);
  result.mode = mode;
  return result;
}

SaveFolder read_save_location(const platform::HostFiles& program_folder, const platform::SpecialFolders& folders,
                              const SaveIdentity& identity) {
  SaveMode mode = SaveMode::program_folder;
  if (auto bytes = program_folder.read(kSaveLocationFileName)) mode = save_mode_from(*bytes);
  return save_folder_for(mode, program_folder.root(), folders, identity);
}

}  // namespace kivra::config
