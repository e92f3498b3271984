#pragma once
// Splits one line of script source (code page 932) into tokens for the
// system utility command's tokeniser: numbers, names, double-byte runs,
// quoted texts, runs of spaces, runs of tabs, operators and punctuation,
// and comments. A block comment may run over lines: the caller carries the
// state from one line to the next.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivra::system {

enum class TokenKind : std::uint8_t {
  number = 1,       // a digit, then letters, digits, "_" and "."
  name = 2,         // a letter or "_", then letters, digits and "_"
  double_byte = 3,  // double-byte characters and half-width katakana
  quoted = 4,       // "..." with \" inside; an unclosed one runs to the line's end
  spaces = 5,
  tabs = 6,
  punctuation = 7,  // operators (two-character ones such as += and == as one) and the rest
  comment = 8,      // "//" to the line's end, or a block comment's part on this line
};

struct ScriptToken {
  std::string text;
  TokenKind kind;
  bool operator==(const ScriptToken&) const = default;
};

// `in_block_comment` says whether the line starts inside "/*"; on return it
// says whether the next one does.
std::vector<ScriptToken> tokenise_line(std::string_view line, bool& in_block_comment);

}  // namespace kivra::system
