#include "vm/system/folder_text.h"

#include "base/cp932.h"

namespace kivra::vm::system {

std::string folder_text(std::string_view host_path) {
  if (host_path.empty()) return {};
  auto converted = cp932::from_utf8(host_path);
  if (!converted) return {};
  const std::string& s = *converted;
  std::string out;
  out.reserve(s.size() + 1);
  // The last character decides, not the last byte: a trail byte may be 0x5C.
  bool ends_with_separator = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = cp932::char_bytes(s, i);
    ends_with_separator = n == 1 && (s[i] == '/' || s[i] == '\\');
    if (n == 1 && s[i] == '/') out.push_back('\\');
    else out.append(s, i, n);
    i += n;
  }
  if (!ends_with_separator) out.push_back('\\');
  return out;
}

}  // namespace kivra::vm::system
