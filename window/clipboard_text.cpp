#include "window/clipboard_text.h"

#include <algorithm>

#include "base/cp932.h"

namespace kivra::window {

std::string filter_clipboard_text(std::string_view text) {
  const std::size_t cap = std::min(text.size(), kClipboardReadBytes);
  std::string out;
  out.reserve(cap);
  for (std::size_t i = 0; i < cap;) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (cp932::is_lead_byte(b)) {
      if (i + 1 >= cap) break;  // its trail byte lies past the cap or the data
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      if (trail >= 0x40) {
        out += text.substr(i, 2);
        i += 2;
      } else {
        ++i;  // a broken pair: the lone lead byte goes
      }
      continue;
    }
    if (b >= 32) out += static_cast<char>(b);
    ++i;
  }
  return out;
}

}  // namespace kivra::window
