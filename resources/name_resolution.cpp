/*
 * Prepares requested names for the search and supplies the extensions that complete them.
 * prepare_game_name turns separators into "/", resolves the folder parts and then normalises the
 * result. The resolver next asks has_class_extension whether the name is complete, and if not
 * appends the entries of fallback_extensions one by one. Scanning goes by whole code page 932
 * characters, so the second byte of a double-byte character is not read as a mark.
 */
#include "resources/name_resolution.h"

#include "base/cp932.h"
#include "resources/game_names.h"

namespace kivra {
namespace {

bool has_path_marks(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); i += cp932::char_bytes(s, i)) {
    char c = s[i];
    if (cp932::char_bytes(s, i) == 1 && (c == ':' || c == '.' || c == '/')) return true;
  }
  return false;
}

// The next "/" at or after start that is not the second byte of a
// double-byte character.
std::size_t find_separator(std::string_view s, std::size_t start) {
  for (std::size_t i = start; i < s.size(); i += cp932::char_bytes(s, i))
    if (cp932::char_bytes(s, i) == 1 && s[i] == '/') return i;
  return std::string_view::npos;
}

// Resolves "." and ".." parts against an empty base; spaces are allowed.
std::string resolve_parts(std::string_view path) {
  if (!has_path_marks(path)) return std::string(path);
  if (path.substr(0, 2) == ":/")
    path.remove_prefix(2);
  else if (path.substr(0, 1) == ":" || path.substr(0, 1) == "/")
    path.remove_prefix(1);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // start may equal path.size(): for "a/" the last part is then empty, and the slash left at the
  // end is cut below, giving "a".
  while (start <= path.size()) {
    auto slash = find_separator(path, start);
    bool last = slash == std::string_view::npos;
    std::string_view part = path.substr(start, last ? std::string_view::npos : slash - start);
    // Only a part followed by a slash counts as a folder: "a/b/../c.png" stacks "a/" and "b/",
    // drops "b/" and ends as "a/c.png".
    if (!last && part == ".") {
      // dropped
    } else if (!last && part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.emplace_back(part);
      if (!last) parts.back() += '/';
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += p;
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

// Indexed by preference code, so the order must match the codes of ExtensionPreferences; slot 0 is
// a filler, as codes start at 1.
constexpr std::array<std::string_view, 7> kImageExtensions{"", ".png", ".bmp", ".jpg",
                                                           ".gif", ".psb", ".webp"};
constexpr std::array<std::string_view, 3> kSoundExtensions{"", ".ogg", ".wav"};

bool ends_with(std::string_view name, std::string_view ext) {
  return name.size() >= ext.size() && names_equal(name.substr(name.size() - ext.size()), ext);
}

}  // namespace

std::optional<std::string> prepare_game_name(std::string_view name) {
  std::string out = normalise_name(resolve_parts(cp932::forward_slashes(name)));
  // Measured after the parts are resolved, so a longer path that shrinks to the limit passes.
  if (out.size() > kMaxGameNameBytes) return std::nullopt;
  return out;
}

// Checks the whole class list, not the configured preferences. Classes other than image and sound
// answer true, so resolve_with_fallback searches their names as given.
bool has_class_extension(std::string_view name, int kind_class) {
  if (kind_class == kImageClass) {
    for (std::size_t i = 1; i < kImageExtensions.size(); ++i)
      if (ends_with(name, kImageExtensions[i])) return true;
    return false;
  }
  if (kind_class == kSoundClass) return ends_with(name, ".ogg") || ends_with(name, ".wav");
  return true;
}

// Codes outside the table are skipped and the order is kept: image codes starting 2, 0, 1 give
// .bmp, then .png. The views point at string literals, so they stay valid after the call.
std::vector<std::string_view> fallback_extensions(const ExtensionPreferences& prefs,
                                                  int kind_class) {
  std::vector<std::string_view> out;
  if (kind_class == kImageClass) {
    for (auto code : prefs.image)
      if (code >= 1 && code < kImageExtensions.size()) out.push_back(kImageExtensions[code]);
  } else if (kind_class == kSoundClass) {
    for (auto code : prefs.sound)
      if (code >= 1 && code < kSoundExtensions.size()) out.push_back(kSoundExtensions[code]);
  }
  return out;
}

}  // namespace kivra
