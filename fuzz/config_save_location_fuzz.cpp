// The save location: any kvsfs.dat and any maker and game identifiers give a
// save folder under the program folder or under the user's folder, never a
// path that climbs out of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "engine/config/save_location.h"

using namespace kivra::config;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool has_dot_dot_component(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The file is the first 128 bytes; the rest, split at the first NUL, names the maker and the game.
  const std::size_t file_size = size < 128 ? size : 128;
  const SaveMode mode = save_mode_from(std::span<const std::uint8_t>(data, file_size));
  check(static_cast<int>(mode) <= 3);
  std::string rest(reinterpret_cast<const char*>(data) + file_size, size - file_size);
  const std::size_t nul = rest.find('\0');
  SaveIdentity id;
  id.maker = rest.substr(0, nul);
  id.game = nul == std::string::npos ? "" : rest.substr(nul + 1);

  kivra::platform::SpecialFolders folders;
  folders.data_home = "/home/u/.local/share";
  folders.documents = "/home/u/Documents";
  for (SaveMode m : {mode, SaveMode::data_home, SaveMode::my_games}) {
    const SaveFolder f = save_folder_for(m, "/games/g", folders, id);
    check(!has_dot_dot_component(f.path));
    check(f.path.back() == '/');
    if (f.mode == SaveMode::program_folder) {
      check(f.path == "/games/g/save/");
    } else {
      check(f.problem.empty() && f.mode == m);
      const std::string& base = m == SaveMode::data_home ? folders.data_home : folders.documents;
      check(f.path.compare(0, base.size() + 1, base + "/") == 0);
      // maker_SaveData/game/save/ (+ "My Games/") and nothing else.
      std::size_t slashes = 0;
      for (char c : std::string_view(f.path).substr(base.size())) slashes += c == '/';
      check(slashes == (m == SaveMode::my_games ? 5u : 4u));
    }
  }
  return 0;
}
