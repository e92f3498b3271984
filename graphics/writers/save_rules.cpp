/*
 * Settles format, quality, extension and folder text for a save, with functions that keep no state
 * and depend only on their arguments.
 */
#include "graphics/writers/save_rules.h"

#include <algorithm>

#include "base/cp932.h"

namespace kivra::writers {

// A later argument overrides only when it is 1: bmp = 1 with jpeg = 1 gives JPEG, while bmp = 1
// with png = 0 stays BMP.
SaveFormat choose_format(const FormatArguments& args) {
  SaveFormat format = SaveFormat::png;
  if (args.bmp) format = *args.bmp == 1 ? SaveFormat::bmp : SaveFormat::png;
  if (args.png && *args.png == 1) format = SaveFormat::png;
  if (args.jpeg && *args.jpeg == 1) format = SaveFormat::jpeg;
  if (args.webp && *args.webp == 1) format = SaveFormat::webp;
  return format;
}

int quality_for(SaveFormat format, std::optional<std::int64_t> quality) {
  auto clamp = [&](std::int64_t low, std::int64_t high, int absent) {
    // Clamping before the narrowing matters: 4294967301 becomes 9 for PNG, where a plain cast to
    // int would give 5.
    return quality ? static_cast<int>(std::clamp(*quality, low, high)) : absent;
  };
  switch (format) {
    case SaveFormat::png: return clamp(0, 9, 5);
    case SaveFormat::jpeg: return clamp(1, 100, 90);
    case SaveFormat::webp: return clamp(0, kWebpLossless, 90);
    case SaveFormat::bmp: break;
  }
  return 0;
}

std::string_view extension_of(SaveFormat format) {
  switch (format) {
    case SaveFormat::bmp: return ".bmp";
    case SaveFormat::png: return ".png";
    case SaveFormat::jpeg: return ".jpg";
    case SaveFormat::webp: return ".webp";
  }
  return ".png";
}

bool append_extension(std::string& path, SaveFormat format) {
  std::string_view ext = extension_of(format);
  if (path.size() >= ext.size()) {
    std::string_view tail = std::string_view(path).substr(path.size() - ext.size());
    // Only the path side is folded, because the extensions are lower case. "A.PNG" stays as it is,
    // but "a.jpeg" becomes "a.jpeg.jpg".
    bool same = std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
      char la = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
      return la == b;
    });
    if (same) return false;
  }
  path += ext;
  return true;
}

std::string with_trailing_separator(std::string_view cp932_folder) {
  std::string out(cp932_folder);
  bool ends_with_separator = false;
  // Characters are walked from the start because the last byte alone cannot tell a separator from
  // a trail byte. An empty folder text becomes "\".
  for (std::size_t i = 0; i < cp932_folder.size();) {
    std::size_t n = cp932::char_bytes(cp932_folder, i);
    ends_with_separator = (n == 1 && cp932_folder[i] == '\\');
    i += n;
  }
  if (!ends_with_separator) out += '\\';
  return out;
}

}  // namespace kivra::writers
