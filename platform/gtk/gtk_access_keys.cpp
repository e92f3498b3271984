#include "platform/gtk/gtk_access_keys.h"

namespace kivra::platform {

std::string gtk_access_key_label(std::string_view label) {
  std::string out;
  bool marked = false;  // GTK takes the first marker only; later ones stay text
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&' && i + 1 < label.size() && label[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (c == '&' && i + 1 < label.size() && !marked) {
      out += '_';
      marked = true;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kivra::platform
