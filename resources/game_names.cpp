#include "resources/game_names.h"

#include "base/cp932.h"

#include <array>
#include <utility>

namespace kivra {
namespace {

constexpr char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Calls f(byte, folded) for every byte; trail bytes pass unfolded.
template <class F>
void each_folded(std::string_view s, F&& f) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = cp932::char_bytes(s, i);
    if (n == 2) {
      f(s[i]);
      f(s[i + 1]);
    } else {
      f(fold_ascii(s[i]));
    }
    i += n;
  }
}

std::string folded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  each_folded(s, [&](char c) { out.push_back(c); });
  return out;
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
  if (a.size() != b.size()) return false;
  // Folding keeps the byte count, so equal texts fold byte for byte.
  return folded(a) == folded(b);
}

bool name_less(std::string_view a, std::string_view b) {
  std::string fa = folded(a), fb = folded(b);
  return std::string_view(fa) < std::string_view(fb);
}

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
  return folded(name.substr(0, bytes)) == folded(prefix.substr(0, bytes));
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
