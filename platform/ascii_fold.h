#pragma once
// Case folding of host file names as the games expect it: only A-Z fold, so
// bytes of double-byte characters never compare equal by accident.
#include <cstddef>
#include <string_view>

namespace kivra::platform {

inline char fold_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool same_folded_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

}  // namespace kivra::platform
