#include "engine/game_path.h"

#include <string>
#include <vector>

#include "base/cp932.h"

namespace kivra::engine {

std::optional<std::filesystem::path> game_file_path(const std::filesystem::path& game_folder,
                                                    std::string_view name) {
  if (name.empty()) return std::nullopt;
  // Split on separators, stepping over double-byte characters so a trail
  // byte 0x5C is never taken for "\".
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < name.size();) {
    std::size_t n = cp932::char_bytes(name, i);
    if (n == 1 && (name[i] == '\\' || name[i] == '/')) {
      if (i == 0) return std::nullopt;  // absolute
      parts.emplace_back();
    } else {
      parts.back().append(name.substr(i, n));
    }
    i += n;
  }
  if (parts.front().size() >= 2 && parts.front()[1] == ':') return std::nullopt;  // drive letter
  std::vector<std::string> kept;
  for (const auto& p : parts) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    auto utf8 = cp932::to_utf8(p);
    if (!utf8) return std::nullopt;
    kept.push_back(*utf8);
  }
  if (kept.empty()) return std::nullopt;
  std::filesystem::path out = game_folder;
  for (const auto& k : kept) out /= k;
  // A link inside the folder that points elsewhere is refused as well.
  std::error_code ec;
  auto root = std::filesystem::weakly_canonical(game_folder, ec);
  auto full = std::filesystem::weakly_canonical(out, ec);
  if (!ec) {
    auto r = root.native(), f = full.native();
    if (!r.empty() && r.back() != '/') r += '/';
    if (f.compare(0, r.size(), r) != 0) return std::nullopt;
  }
  return out;
}

}  // namespace kivra::engine
