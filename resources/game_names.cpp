#include "resources/game_names.h"

#include "base/cp932.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kivra {
namespace {

constexpr char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The byte at i of s as the comparison sees it: ASCII folded, except for the
// trail byte of a double-byte character. in_trail says whether s[i] ends a
// double-byte character; the caller carries it from byte to byte.
char folded_at(std::string_view s, std::size_t i, bool& in_trail) {
  char c = s[i];
  if (in_trail) {
    in_trail = false;
    return c;
  }
  if (cp932::is_lead_byte(static_cast<std::uint8_t>(c)) && i + 1 < s.size()) {
    in_trail = true;
    return c;
  }
  return fold_ascii(c);
}

// Compares the folded forms of a and b: <0, 0, >0, unsigned bytewise.
int compare_folded(std::string_view a, std::string_view b) {
  bool ta = false, tb = false;
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto ca = static_cast<std::uint8_t>(folded_at(a, i, ta));
    auto cb = static_cast<std::uint8_t>(folded_at(b, i, tb));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::string normalise_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    std::size_t n = cp932::char_bytes(name, i);
    if (n == 2) {
      out.append(name.substr(i, 2));
    } else {
      char c = fold_ascii(name[i]);
      out.push_back(c == '/' ? '\\' : c);
    }
    i += n;
  }
  return out;
}

bool names_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_folded(a, b) == 0;
}

bool name_less(std::string_view a, std::string_view b) { return compare_folded(a, b) < 0; }

bool name_starts_with(std::string_view name, std::string_view prefix, std::size_t max_chars) {
  std::size_t bytes = 0;
  for (std::size_t chars = 0; bytes < prefix.size() && chars < max_chars; ++chars)
    bytes += cp932::char_bytes(prefix, bytes);
  if (name.size() < bytes) return false;
  // A double-byte character of the prefix must not end in the middle of one
  // of the name's characters; folding the same byte range of both and
  // checking the cut keeps the comparison character-exact.
  std::size_t cut = 0;
  while (cut < bytes) cut += cp932::char_bytes(name, cut);
  if (cut != bytes) return false;
  return compare_folded(name.substr(0, bytes), prefix.substr(0, bytes)) == 0;
}

FileKind kind_from_name(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, FileKind>, 10> kTable{{
      {".bmp", FileKind::bmp}, {".png", FileKind::png}, {".jpg", FileKind::jpg},
      {".gif", FileKind::gif}, {".psd", FileKind::psd}, {".kcg", FileKind::kcg},
      {".psb", FileKind::psb}, {".webp", FileKind::webp}, {".wav", FileKind::wav},
      {".ogg", FileKind::ogg},
  }};
  for (auto [ext, kind] : kTable) {
    if (name.size() >= ext.size() && names_equal(name.substr(name.size() - ext.size()), ext))
      return kind;
  }
  return FileKind::other;
}

}  // namespace kivra
