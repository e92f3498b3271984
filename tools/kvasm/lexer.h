#pragma once
// Tokens of one line of assembler source (UTF-8). Text literals are turned
// into CP932 bytes here, so everything after the lexer works in the
// engine's encoding; \xHH writes any byte as it is.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivra::kvasm {

// A fault in the source text; the assembler adds the file and line.
struct SyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class TokenKind { kEnd, kIdent, kInteger, kReal, kText, kPunct };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // identifier (UTF-8), punctuation, or CP932 text value
  std::int64_t integer = 0;
  double real = 0.0;
  std::size_t begin = 0, end = 0;  // byte positions in the line

  bool is(std::string_view punct) const { return kind == TokenKind::kPunct && text == punct; }
  bool is_ident(std::string_view name) const { return kind == TokenKind::kIdent && text == name; }
};

class Lexer {
public:
  explicit Lexer(std::string_view line) : line_(line) {}
  const Token& peek();
  Token next();
  // Throws unless the next token is this punctuation.
  void expect(std::string_view punct);
  bool at_end() { return peek().kind == TokenKind::kEnd; }
  // Position of the next unread byte (after skipping white space).
  std::size_t pos();
  void seek(std::size_t pos);
  std::string_view line() const { return line_; }

private:
  Token scan();
  std::string_view line_;
  std::size_t pos_ = 0;
  bool peeked_ = false;
  Token next_;
};

// A CP932 text from a UTF-8 source piece; throws SyntaxError if it has no
// CP932 form.
std::string to_cp932(std::string_view utf8);

}  // namespace kivra::kvasm
