#include "save/save_names.h"

#include "base/cp932.h"
#include "save/save_messages.h"

namespace kivra::save {

Failure save_file_name(std::string_view script_name, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < script_name.size();) {
    const std::size_t n = cp932::char_bytes(script_name, i);
    if (n == 1) {
      char c = script_name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c == '/') c = '\\';
      out += c;
    } else {
      out.append(script_name.substr(i, n));
    }
    i += n;
  }
  if (out.size() > max_save_name_bytes) return Fault::report(msg::name_too_long);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = cp932::char_bytes(out, i);
    // A drive colon or a NUL would name another place just as well.
    if (n == 1 && (out[i] == '\\' || out[i] == ':' || out[i] == '\0')) return Fault::report(msg::name_has_folder);
    i += n;
  }
  if (out.size() < 3 || out.compare(out.size() - 3, 3, ".sd") != 0) out += ".sd";
  return std::nullopt;
}

}  // namespace kivra::save
