#pragma once
// What a script reads from the clipboard: at most kClipboardReadBytes bytes
// of the code page 932 text, without the bytes 0-31 (so line breaks and
// tabs go), double-byte characters kept whole. A character that does not
// fit before the cap or the end of the data ends the text there, and a lead
// byte without a trail byte is dropped: nothing is read past either limit.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivra::window {

inline constexpr std::size_t kClipboardReadBytes = 1024;

std::string filter_clipboard_text(std::string_view cp932_text);

}  // namespace kivra::window
