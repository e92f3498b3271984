/*
 * Splits one source line into tokens on demand, with one token of lookahead. peek scans into next_
 * and keeps the result, next hands it out, and pos and seek let a caller leave the tokens and
 * resume at a byte position. While a token is only peeked, pos_ already stands behind it, so
 * peeked_ decides which position counts. The scanner tries identifiers, numbers, quoted text and
 * punctuation in that order and throws SyntaxError when none fits.
 */
#include "tools/kvasm/lexer.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "base/cp932.h"

namespace kivra::kvasm {
namespace {

// Bytes from 0x80 up belong to multibyte UTF-8 characters, so names outside ASCII pass as
// identifiers. The parameter is unsigned because std::isalpha is undefined for negative char
// values.
bool ident_start(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool ident_char(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kLongPunct[] = {"==", "!=", "<=", ">=", "&&", "||", "+=", "-=",
                                           "*=", "/=", "%=", "&=", "|=", "^="};
constexpr std::string_view kShortPunct = "()[],=+-*/%<>&|^`#@${}:!.";

}  // namespace

std::string to_cp932(std::string_view utf8) {
  auto out = cp932::from_utf8(utf8);
  if (!out) throw SyntaxError("text has no Shift-JIS form: " + std::string(utf8));
  return *out;
}

const Token& Lexer::peek() {
  if (!peeked_) {
    next_ = scan();
    peeked_ = true;
  }
  return next_;
}

// Returns a copy, since the next scan overwrites next_; a reference from peek() changes at that
// moment too.
Token Lexer::next() {
  peek();
  peeked_ = false;
  return next_;
}

// The token is consumed before the test, so after a throw the lexer stands behind the unexpected
// token.
void Lexer::expect(std::string_view punct) {
  Token t = next();
  if (!t.is(punct)) throw SyntaxError("expected '" + std::string(punct) + "'");
}

std::size_t Lexer::pos() {
  if (peeked_) return next_.begin;
  while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  return pos_;
}

// The lookahead must go as well, or the next peek() would still return the token from the old
// position.
void Lexer::seek(std::size_t pos) {
  pos_ = pos;
  peeked_ = false;
}

Token Lexer::scan() {
  Token t;
  std::size_t p = pos();
  t.begin = p;
  // A ';' outside quotes starts a comment. The end token sits at the line's length rather than at
  // the ';', so scanning again gives kEnd again.
  if (p >= line_.size() || line_[p] == ';') {
    t.kind = TokenKind::kEnd;
    t.begin = t.end = pos_ = line_.size();
    return t;
  }
  unsigned char c = static_cast<unsigned char>(line_[p]);
  if (ident_start(c)) {
    std::size_t e = p;
    while (e < line_.size() && ident_char(static_cast<unsigned char>(line_[e]))) ++e;
    t.kind = TokenKind::kIdent;
    t.text = std::string(line_.substr(p, e - p));
    t.end = pos_ = e;
    return t;
  }
  if (std::isdigit(c)) {
    std::size_t e = p;
    if (line_.substr(p, 2) == "0x" || line_.substr(p, 2) == "0X") {
      e = p + 2;
      std::uint64_t v = 0;
      int digits = 0;
      while (e < line_.size() && hex_value(line_[e]) >= 0) {
        // Sixteen digits fill 64 bits, and leading zeros count too. The bits are kept as they are:
        // 0xFFFFFFFFFFFFFFFF becomes -1.
        if (++digits > 16) throw SyntaxError("hexadecimal number too long");
        v = v << 4 | static_cast<std::uint64_t>(hex_value(line_[e++]));
      }
      if (digits == 0) throw SyntaxError("hexadecimal number without digits");
      t.kind = TokenKind::kInteger;
      t.integer = static_cast<std::int64_t>(v);
    } else {
      bool real = false;
      while (e < line_.size() && std::isdigit(static_cast<unsigned char>(line_[e]))) ++e;
      if (e < line_.size() && line_[e] == '.') {
        real = true;
        ++e;
        while (e < line_.size() && std::isdigit(static_cast<unsigned char>(line_[e]))) ++e;
      }
      if (e < line_.size() && (line_[e] == 'e' || line_[e] == 'E')) {
        // The exponent is taken only when a digit follows, so "2e-3" is the real 0.002, while "2e"
        // stops before the 'e' and is rejected as a bad number below.
        std::size_t x = e + 1;
        if (x < line_.size() && (line_[x] == '+' || line_[x] == '-')) ++x;
        if (x < line_.size() && std::isdigit(static_cast<unsigned char>(line_[x]))) {
          real = true;
          e = x;
          while (e < line_.size() && std::isdigit(static_cast<unsigned char>(line_[e]))) ++e;
        }
      }
      std::string s(line_.substr(p, e - p));
      if (real) {
        t.kind = TokenKind::kReal;
        t.real = std::strtod(s.c_str(), nullptr);
      } else {
        // Up to 2^63 so that a negated literal reaches the smallest integer.
        std::uint64_t v = 0;
        auto [q, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || v > (std::uint64_t{1} << 63)) throw SyntaxError("number too large: " + s);
        t.kind = TokenKind::kInteger;
        t.integer = static_cast<std::int64_t>(v);
      }
    }
    if (e < line_.size() && ident_char(static_cast<unsigned char>(line_[e])))
      throw SyntaxError("bad number");
    t.end = pos_ = e;
    return t;
  }
  if (c == '"') {
    std::string out, piece;
    std::size_t e = p + 1;
    // Escapes are resolved on the UTF-8 bytes, before conversion, because a CP932 character can
    // have the backslash byte 0x5C as its second byte.
    auto flush = [&] {
      out += to_cp932(piece);
      piece.clear();
    };
    for (;;) {
      if (e >= line_.size()) throw SyntaxError("text without closing quote");
      char ch = line_[e++];
      if (ch == '"') break;
      if (ch != '\\') {
        piece += ch;
        continue;
      }
      if (e >= line_.size()) throw SyntaxError("text without closing quote");
      char esc = line_[e++];
      switch (esc) {
        case '\\': piece += '\\'; break;
        case '"': piece += '"'; break;
        case 'n': piece += '\n'; break;
        case 't': piece += '\t'; break;
        case 'x': {
          if (e + 2 > line_.size() || hex_value(line_[e]) < 0 || hex_value(line_[e + 1]) < 0)
            throw SyntaxError("\\x needs two hexadecimal digits");
          // The text so far must be converted first: the raw byte goes straight to out, and would
          // otherwise land ahead of it or be converted itself.
          flush();
          out += static_cast<char>(hex_value(line_[e]) * 16 + hex_value(line_[e + 1]));
          e += 2;
          break;
        }
        default: throw SyntaxError(std::string("unknown escape \\") + esc);
      }
    }
    flush();
    t.kind = TokenKind::kText;
    t.text = out;
    t.end = pos_ = e;
    return t;
  }
  // Longer operators go first, or "<=" would come out as '<' and '='.
  for (auto lp : kLongPunct) {
    if (line_.substr(p, lp.size()) == lp) {
      t.kind = TokenKind::kPunct;
      t.text = std::string(lp);
      t.end = pos_ = p + lp.size();
      return t;
    }
  }
  if (kShortPunct.find(static_cast<char>(c)) != std::string_view::npos) {
    t.kind = TokenKind::kPunct;
    t.text = std::string(1, static_cast<char>(c));
    t.end = pos_ = p + 1;
    return t;
  }
  throw SyntaxError(std::string("unexpected character '") + static_cast<char>(c) + "'");
}

}  // namespace kivra::kvasm
