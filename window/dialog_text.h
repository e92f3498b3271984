#pragma once
// Text crossing from the desktop (UTF-8) into the game (code page 932):
// characters code page 932 cannot hold are dropped, not replaced, and the
// input dialog's answer is cut to its character limit and to the longest
// text a script value holds, always at a character boundary.
#include <cstddef>
#include <string>
#include <string_view>

namespace kivra::window {

inline constexpr std::size_t kInputTextBytes = 4095;

// UTF-8 to code page 932 without the characters it cannot encode (invalid
// UTF-8 sequences are dropped too).
std::string to_cp932_dropping(std::string_view utf8);
// At most max_chars characters (when above 0) and kInputTextBytes bytes.
std::string cut_input(std::string_view cp932_text, int max_chars);

}  // namespace kivra::window
