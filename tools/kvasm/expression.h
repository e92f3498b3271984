#pragma once
// Infix expressions of the assembler and their token byte code. Parsing
// gives a tree; encoding types it statically (integer, real, text), inserts
// the conversions the evaluator needs ("s" where a number meets text, "i"
// where text meets a number) and chooses the evaluator type byte. Decoding
// turns token bytes back into a tree that prints as infix text; a printout
// is only trusted when encoding it gives the same bytes again.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kvasm/lexer.h"

namespace kivra::kvasm {

enum class ValueType : std::uint8_t { kInt = 1, kReal = 2, kText = 3 };

struct VarInfo {
  std::uint16_t number = 0;
  ValueType type = ValueType::kInt;
};

// How the assembler finds variables: by source name, and the type of a
// number written as $N.
struct VarScope {
  std::function<std::optional<VarInfo>(std::string_view name)> by_name;
  std::function<ValueType(std::uint16_t number)> type_of;
};

struct Expr {
  enum Kind { kInt, kReal, kText, kVar, kIndex, kWhole, kNeg, kStr, kNum, kBinary } kind = kInt;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string text;  // CP932
  std::uint16_t var = 0;
  ValueType var_type = ValueType::kInt;
  std::uint8_t prefix = 0;  // 0x00, 0x60 (`) or 0x23 (#)
  char op = 0;              // opcode of a binary operator
  std::vector<Expr> kids;
};

// Parses one expression from the lexer, stopping before the first token
// that cannot continue it. Throws SyntaxError.
Expr parse_expression(Lexer& lexer, const VarScope& vars);

// What the receiving argument wants.
enum class Expect {
  kInt,     // integer argument: text gets "i"; type 1, or 2 with real arithmetic
  kReal,    // real value: text gets "i"; type 2
  kText,    // text argument: numbers get "s"; type 3, or 4 with real arithmetic
  kAny,     // evaluated by the handler as it is: no conversion
  kTarget,  // a variable to write: no conversion, type 1
};

struct Encoded {
  std::vector<std::uint8_t> bytes;
  std::uint8_t type = 1;
};

ValueType type_of(const Expr& e);
// Throws SyntaxError when a text literal cannot be written.
Encoded encode(const Expr& e, Expect expect);
// The type byte a raw token sequence gets under this expectation.
std::uint8_t default_type(Expect expect);

// Token bytes back to a tree; nothing when they do not form one expression
// the infix form can write.
std::optional<Expr> decode(std::span<const std::uint8_t> bytes, const std::function<ValueType(std::uint16_t)>& type_of_var);
// Infix text (UTF-8); nothing when a part has no infix form.
std::optional<std::string> print(const Expr& e, const std::function<std::string(std::uint16_t)>& var_name);

// A CP932 text as a quoted source literal (UTF-8 with escapes).
std::string quote_text(std::string_view cp932_text);

}  // namespace kivra::kvasm
