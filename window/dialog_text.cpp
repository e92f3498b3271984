#include "window/dialog_text.h"

#include "base/cp932.h"

namespace kivra::window {
namespace {

// Bytes of the UTF-8 sequence that starts with b (1 for a stray byte).
std::size_t sequence_bytes(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string to_cp932_dropping(std::string_view utf8) {
  if (auto whole = cp932::from_utf8(utf8)) return *whole;  // the usual case: all of it converts
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = std::min(sequence_bytes(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    if (auto one = cp932::from_utf8(utf8.substr(i, n))) out += *one;
    i += n;
  }
  return out;
}

std::string cut_input(std::string_view text, int max_chars) {
  std::size_t end = 0, chars = 0;
  while (end < text.size()) {
    if (max_chars > 0 && chars == static_cast<std::size_t>(max_chars)) break;
    const std::size_t n = cp932::char_bytes(text, end);
    if (end + n > kInputTextBytes) break;
    end += n;
    ++chars;
  }
  return std::string(text.substr(0, end));
}

}  // namespace kivra::window
