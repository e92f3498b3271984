#include "system/script_tokens.h"

#include <array>

#include "base/cp932.h"

namespace kivra::system {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_half_kana(std::uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

constexpr std::array<std::string_view, 21> kPairs = {"==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "+=", "-=", "*=",
                                                     "/=", "%=", "&=", "|=", "^=", "++", "--", "->", "::", "<>"};

// Where a block comment that is open at `from` closes: just past "*/", or npos.
std::size_t comment_close(std::string_view line, std::size_t from) {
  const std::size_t at = line.find("*/", from);
  return at == std::string_view::npos ? at : at + 2;
}

}  // namespace

std::vector<ScriptToken> tokenise_line(std::string_view line, bool& in_block_comment) {
  std::vector<ScriptToken> out;
  std::size_t i = 0;
  auto take = [&](std::size_t end, TokenKind kind) {
    out.push_back({std::string(line.substr(i, end - i)), kind});
    i = end;
  };
  if (in_block_comment) {
    const std::size_t end = comment_close(line, 0);
    if (end == std::string_view::npos) {
      if (!line.empty()) take(line.size(), TokenKind::comment);
      return out;
    }
    in_block_comment = false;
    take(end, TokenKind::comment);
  }
  while (i < line.size()) {
    const char c = line[i];
    const auto b = static_cast<std::uint8_t>(c);
    std::size_t j = i + 1;
    if (line.substr(i, 2) == "//") {
      take(line.size(), TokenKind::comment);
    } else if (line.substr(i, 2) == "/*") {
      const std::size_t end = comment_close(line, i + 2);
      if (end == std::string_view::npos) {
        in_block_comment = true;
        take(line.size(), TokenKind::comment);
      } else {
        take(end, TokenKind::comment);
      }
    } else if (is_digit(c)) {
      while (j < line.size() && (is_digit(line[j]) || is_letter(line[j]) || line[j] == '.')) ++j;
      take(j, TokenKind::number);
    } else if (is_letter(c)) {
      while (j < line.size() && (is_digit(line[j]) || is_letter(line[j]))) ++j;
      take(j, TokenKind::name);
    } else if (cp932::is_lead_byte(b) || is_half_kana(b)) {
      j = i;
      while (j < line.size()) {
        const auto d = static_cast<std::uint8_t>(line[j]);
        if (!cp932::is_lead_byte(d) && !is_half_kana(d)) break;
        j += cp932::char_bytes(line, j);
      }
      take(std::min(j, line.size()), TokenKind::double_byte);
    } else if (c == '"') {
      while (j < line.size() && line[j] != '"') j += line[j] == '\\' && j + 1 < line.size() ? 2 : cp932::char_bytes(line, j);
      take(std::min(j + 1, line.size()), TokenKind::quoted);
    } else if (c == ' ' || c == '\t') {
      while (j < line.size() && line[j] == c) ++j;
      take(j, c == ' ' ? TokenKind::spaces : TokenKind::tabs);
    } else {
      for (std::string_view pair : kPairs)
        if (line.substr(i, 2) == pair) j = i + 2;
      take(j, TokenKind::punctuation);
    }
  }
  return out;
}

}  // namespace kivra::system
