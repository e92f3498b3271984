/*
 * Converts infix expressions to postfix token bytes and back, with an Expr tree between the two
 * forms. Going out, Parser builds the tree from lexer tokens and encode walks it with Emitter,
 * which writes operands before their operator and inserts conversions where type_of finds text
 * meeting numbers. Coming back, decode replays the bytes on a stack to rebuild the tree and print
 * spells it with the parentheses the parser needs. Conversions met in bytes become explicit str()
 * and num() nodes, so encoding a printout does not insert them a second time. Parser, decoder and
 * printer share one operator table and must agree on precedence and left grouping.
 */
#include "tools/kvasm/expression.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/byte_cursor.h"
#include "base/cp932.h"
#include "tools/kbn/expression_encoder.h"

namespace kivra::kvasm {
namespace {

// Ties a source spelling to its opcode and binding strength; a higher precedence binds tighter.
struct BinaryOp {
  std::string_view source;
  char opcode;
  int precedence;
};

// Opcode and spelling differ in places that are easy to mix up: opcode '|' is the logical "||",
// while source "|" is opcode 'O'; '&' and 'A' split the same way. A new opcode must not reuse a
// letter that decode's switch handles first, such as 'I', 'V' or 's'.
constexpr BinaryOp kBinaryOps[] = {
    {"||", '|', 1}, {"&&", '&', 2}, {"|", 'O', 3}, {"^", '^', 4}, {"&", 'A', 5},
    {"==", '=', 6}, {"!=", '!', 6}, {"<", '<', 7}, {">", '>', 7}, {"<=", 'S', 7},
    {">=", 'Z', 7}, {"+", '+', 8},  {"-", '-', 8}, {"*", '*', 9}, {"/", '/', 9},
    {"%", '%', 9},
};

// The kind check keeps a text literal whose content is "+" from being taken for an operator.
const BinaryOp* op_by_source(const Token& t) {
  if (t.kind != TokenKind::kPunct) return nullptr;
  for (const auto& op : kBinaryOps)
    if (op.source == t.text) return &op;
  return nullptr;
}

// Null is how decode recognises an unknown opcode. The printing code dereferences the result
// unchecked, so a kBinary node must carry an opcode from the table.
const BinaryOp* op_by_code(char opcode) {
  for (const auto& op : kBinaryOps)
    if (op.opcode == opcode) return &op;
  return nullptr;
}

class Parser {
public:
  Parser(Lexer& lx, const VarScope& vars) : lx_(lx), vars_(vars) {}

  // Precedence climbing. The right side is parsed one level tighter than its operator, which
  // groups equal operators to the left: in a - b - c the right side is read with minimum 9, stops
  // at the second '-' (8), and the loop then subtracts c from (a - b).
  Expr expression(int min_prec = 1) {
    Expr left = unary();
    for (;;) {
      const BinaryOp* op = op_by_source(lx_.peek());
      if (!op || op->precedence < min_prec) return left;
      lx_.next();
      Expr right = expression(op->precedence + 1);
      Expr b;
      b.kind = Expr::kBinary;
      b.op = op->opcode;
      b.kids.push_back(std::move(left));
      b.kids.push_back(std::move(right));
      left = std::move(b);
    }
  }

private:
  // A minus directly before a number folds into the literal, so -5 is one integer node while -(5)
  // stays a kNeg over 5. Before anything else it binds tighter than every binary operator: -a * b
  // is (-a) * b.
  Expr unary() {
    if (lx_.peek().is("-")) {
      lx_.next();
      const Token& t = lx_.peek();
      if (t.kind == TokenKind::kInteger) {
        Expr e;
        // Unsigned subtraction wraps instead of overflowing, so the magnitude 2^63 becomes the
        // smallest 64-bit integer.
        e.integer = static_cast<std::int64_t>(0ull - static_cast<std::uint64_t>(lx_.next().integer));
        return e;
      }
      if (t.kind == TokenKind::kReal) {
        Expr e;
        e.kind = Expr::kReal;
        e.real = -lx_.next().real;
        return e;
      }
      Expr n;
      n.kind = Expr::kNeg;
      n.kids.push_back(unary());
      return n;
    }
    return primary();
  }

  Expr primary() {
    Token t = lx_.next();
    Expr e;
    switch (t.kind) {
      case TokenKind::kInteger:
        // The magnitude 2^63 fits only behind a minus sign, which unary handles before coming
        // here.
        if (static_cast<std::uint64_t>(t.integer) == (std::uint64_t{1} << 63))
          throw SyntaxError("number too large");
        e.integer = t.integer;
        return e;
      case TokenKind::kReal:
        e.kind = Expr::kReal;
        e.real = t.real;
        return e;
      case TokenKind::kText:
        e.kind = Expr::kText;
        e.text = t.text;
        return e;
      default: break;
    }
    if (t.is("(")) {
      Expr inner = expression();
      lx_.expect(")");
      return inner;
    }
    // Without a following "(" these words fall through to the lookup below, so variables named str
    // or num stay usable.
    if ((t.is_ident("str") || t.is_ident("num")) && lx_.peek().is("(")) {
      lx_.next();
      e.kind = t.text == "str" ? Expr::kStr : Expr::kNum;
      e.kids.push_back(expression());
      lx_.expect(")");
      return e;
    }
    // The order is fixed: reference prefix, then "@", then the variable. A prefix after "@" is an
    // error.
    std::uint8_t prefix = 0;
    if (t.is("`")) prefix = kbn::kPrefixReference;
    if (t.is("#")) prefix = kbn::kPrefixReference2;
    if (prefix) t = lx_.next();
    bool whole = false;
    if (t.is("@")) {
      whole = true;
      t = lx_.next();
    }
    VarInfo info;
    if (t.is("$")) {
      Token n = lx_.next();
      if (n.kind != TokenKind::kInteger || n.integer < 0 || n.integer > 65535)
        throw SyntaxError("$ needs a variable number 0-65535");
      info.number = static_cast<std::uint16_t>(n.integer);
      // Without a type_of callback a numbered variable counts as an integer.
      info.type = vars_.type_of ? vars_.type_of(info.number) : ValueType::kInt;
    } else if (t.kind == TokenKind::kIdent) {
      auto found = vars_.by_name ? vars_.by_name(t.text) : std::nullopt;
      if (!found) throw SyntaxError("unknown variable '" + t.text + "'");
      info = *found;
    } else {
      throw SyntaxError(t.kind == TokenKind::kEnd ? "expression expected"
                                                   : "unexpected '" + t.text + "' in expression");
    }
    e.kind = whole ? Expr::kWhole : Expr::kVar;
    e.var = info.number;
    e.var_type = info.type;
    e.prefix = prefix;
    // A whole-variable access takes no index, so parsing stops before the "[". Empty brackets fail
    // because expression() finds no operand.
    if (!whole && lx_.peek().is("[")) {
      lx_.next();
      e.kind = Expr::kIndex;
      for (;;) {
        e.kids.push_back(expression());
        Token sep = lx_.next();
        if (sep.is("]")) break;
        if (!sep.is(",")) throw SyntaxError("expected ',' or ']' in index");
      }
    }
    return e;
  }

  Lexer& lx_;
  const VarScope& vars_;
};

// Real wins over integer; anything else, text included, counts as integer.
ValueType numeric(ValueType a, ValueType b) {
  return (a == ValueType::kReal || b == ValueType::kReal) ? ValueType::kReal : ValueType::kInt;
}

bool is_comparison(char op) { return op == '=' || op == '!' || op == '<' || op == '>' || op == 'S' || op == 'Z'; }

// Holds the state of one expression. real_arithmetic is set but never cleared, so each expression
// needs a fresh Emitter.
class Emitter {
public:
  void emit(const Expr& e, bool in_index) {
    ValueType t = type_of(e);
    // Reals used only to compute an index do not count. Elsewhere a single real operand is enough,
    // even if the result is an integer: 1.5 < 2 has type kInt but still sets the flag.
    if (!in_index && t == ValueType::kReal) real_arithmetic = true;
    switch (e.kind) {
      case Expr::kInt: enc.integer(e.integer); break;
      case Expr::kReal: enc.real(e.real); break;
      case Expr::kText:
        if (!enc.text(e.text)) throw SyntaxError("this text cannot be written as a literal");
        break;
      case Expr::kVar: enc.variable(e.var, e.prefix); break;
      case Expr::kWhole: enc.whole_variable(e.var, e.prefix); break;
      case Expr::kIndex:
        enc.open_index(e.var, e.prefix);
        // Index values follow the opening token and ')' closes the list; a text index is converted
        // right after its own tokens.
        for (const Expr& k : e.kids) {
          emit(k, true);
          if (type_of(k) == ValueType::kText) enc.op('i');
        }
        enc.op(')');
        break;
      case Expr::kNeg:
        emit(e.kids[0], in_index);
        if (type_of(e.kids[0]) == ValueType::kText) enc.op('i');
        enc.op('R');
        break;
      case Expr::kStr:
        emit(e.kids[0], in_index);
        enc.op('s');
        break;
      case Expr::kNum:
        emit(e.kids[0], in_index);
        enc.op('i');
        break;
      case Expr::kBinary: {
        ValueType l = type_of(e.kids[0]), r = type_of(e.kids[1]);
        // Decides whether both sides meet as text or as numbers. 1 + "a" joins text and emits 1,
        // s, "a", +; "5" - 1 is arithmetic and emits "5", i, 1, -.
        bool texts = (e.op == '+' && t == ValueType::kText) || (is_comparison(e.op) && (l == ValueType::kText || r == ValueType::kText));
        auto side = [&](const Expr& k, ValueType kt) {
          // The conversion must directly follow its own operand, because it acts on the value last
          // produced.
          emit(k, in_index);
          if (texts && kt != ValueType::kText) enc.op('s');
          if (!texts && kt == ValueType::kText) enc.op('i');
        };
        side(e.kids[0], l);
        side(e.kids[1], r);
        enc.op(e.op);
        break;
      }
    }
  }
  kbn::ExpressionEncoder enc;
  bool real_arithmetic = false;
};

}  // namespace

Expr parse_expression(Lexer& lexer, const VarScope& vars) { return Parser(lexer, vars).expression(); }

// Must mirror the conversions Emitter inserts; if the two disagree, operands reach an operator
// unconverted or the type byte is wrong.
ValueType type_of(const Expr& e) {
  switch (e.kind) {
    case Expr::kInt: return ValueType::kInt;
    case Expr::kReal: return ValueType::kReal;
    case Expr::kText: return ValueType::kText;
    case Expr::kVar:
    // A prefixed access yields an integer whatever the variable's own type.
    case Expr::kIndex: return e.prefix ? ValueType::kInt : e.var_type;
    case Expr::kWhole: return ValueType::kInt;
    case Expr::kNeg: {
      ValueType t = type_of(e.kids[0]);
      return t == ValueType::kText ? ValueType::kInt : t;
    }
    case Expr::kStr: return ValueType::kText;
    case Expr::kNum: return ValueType::kInt;
    case Expr::kBinary: {
      ValueType l = type_of(e.kids[0]), r = type_of(e.kids[1]);
      if (e.op == '+') {
        if (l == ValueType::kText || r == ValueType::kText) return ValueType::kText;
        return numeric(l, r);
      }
      if (e.op == '-' || e.op == '*' || e.op == '/' || e.op == '%') {
        auto num = [](ValueType v) { return v == ValueType::kText ? ValueType::kInt : v; };
        return numeric(num(l), num(r));
      }
      // Comparisons, logic and bit operators give an integer even for real or text operands.
      return ValueType::kInt;
    }
  }
  return ValueType::kInt;
}

std::uint8_t default_type(Expect expect) {
  switch (expect) {
    case Expect::kReal: return 2;
    case Expect::kText: return 3;
    default: return 1;
  }
}

// The final conversion goes after the whole expression, since it applies to the result. For kText,
// "x" + 1.5 is already text and gets no extra "s", but the real operand raises its type from 3 to
// 4.
Encoded encode(const Expr& e, Expect expect) {
  Emitter em;
  em.emit(e, false);
  ValueType t = type_of(e);
  Encoded out;
  switch (expect) {
    case Expect::kInt:
      if (t == ValueType::kText) em.enc.op('i');
      out.type = em.real_arithmetic ? 2 : 1;
      break;
    case Expect::kReal:
      if (t == ValueType::kText) em.enc.op('i');
      out.type = 2;
      break;
    case Expect::kText:
      if (t != ValueType::kText) em.enc.op('s');
      out.type = em.real_arithmetic ? 4 : 3;
      break;
    case Expect::kAny:
      if (t == ValueType::kText) out.type = em.real_arithmetic ? 4 : 3;
      else out.type = em.real_arithmetic ? 2 : 1;
      break;
    case Expect::kTarget: out.type = 1; break;
  }
  out.bytes = em.enc.take();
  return out;
}

// Each token is an opcode byte, a 16-bit payload length and the payload. Operands are pushed and
// operators replace theirs: 2, 3, + goes from two entries to the single node 2 + 3.
std::optional<Expr> decode(std::span<const std::uint8_t> bytes, const std::function<ValueType(std::uint16_t)>& type_of_var) {
  ByteCursor cur(bytes);
  std::vector<Expr> stack;
  std::vector<std::size_t> opens;  // stack positions of open indexed accesses
  while (!cur.at_end()) {
    std::uint8_t opcode = cur.u8();
    std::uint16_t p = cur.u16();
    auto payload = cur.take(p);
    if (!cur.ok()) return std::nullopt;
    ByteCursor pc(payload);
    Expr e;
    auto want = [&](std::size_t n) { return payload.size() == n; };
    switch (opcode) {
      // The tree keeps the value but not its width: a 'W' holding 5 and a 'B' holding 5 give the
      // same node, which only comparing re-encoded bytes can tell apart.
      case 'B': if (!want(1)) return std::nullopt; e.integer = pc.i8(); break;
      case 'W': if (!want(2)) return std::nullopt; e.integer = pc.i16(); break;
      case 'I': if (!want(4)) return std::nullopt; e.integer = pc.i32(); break;
      case 'L': if (!want(8)) return std::nullopt; e.integer = pc.i64(); break;
      case 'F':
        if (!want(8)) return std::nullopt;
        e.kind = Expr::kReal;
        e.real = pc.f64();
        break;
      // The first byte names the delimiter, and its next occurrence outside a two-byte character
      // must be the last payload byte.
      case 'M': {
        if (payload.size() < 2) return std::nullopt;
        std::uint8_t delim = payload[0];
        std::size_t i = 1;
        for (;;) {
          if (i >= payload.size()) return std::nullopt;
          std::uint8_t b = payload[i];
          if (b == delim) break;
          if (b == '\\' && i + 1 < payload.size()) {
            std::uint8_t n = payload[i + 1];
            if (n == delim) { ++i; continue; }
            e.text += n == 'n' ? '\n' : n == 't' ? '\t' : static_cast<char>(n);
            // Two-byte characters are copied whole, because a CP932 trail byte can equal a
            // backslash.
            i += 2;
          } else if (cp932::is_lead_byte(b) && i + 1 < payload.size()) {
            e.text += static_cast<char>(b);
            e.text += static_cast<char>(payload[i + 1]);
            i += 2;
          } else {
            e.text += static_cast<char>(b);
            ++i;
          }
        }
        if (i + 1 != payload.size()) return std::nullopt;
        e.kind = Expr::kText;
        break;
      }
      case 'H':
      case 'V':
      case 'v': {
        if (!want(3)) return std::nullopt;
        e.prefix = pc.u8();
        e.var = pc.u16();
        e.var_type = type_of_var(e.var);
        e.kind = opcode == 'H' ? Expr::kVar : opcode == 'v' ? Expr::kWhole : Expr::kIndex;
        // Taken before the push below, so it is the slot this access is about to occupy.
        if (opcode == 'V') opens.push_back(stack.size());
        break;
      }
      default: {
        if (p != 0) return std::nullopt;
        if (opcode == ')') {
          if (opens.empty()) return std::nullopt;
          // Everything above the opening slot becomes an index: with the access at slot 0 and 1
          // and 2 above it, the three entries collapse into one node with two kids.
          std::size_t at = opens.back();
          opens.pop_back();
          if (stack.size() <= at + 1) return std::nullopt;  // no index
          Expr idx = std::move(stack[at]);
          for (std::size_t k = at + 1; k < stack.size(); ++k) idx.kids.push_back(std::move(stack[k]));
          stack.resize(at);
          stack.push_back(std::move(idx));
          continue;
        }
        if (opcode == 'R' || opcode == 's' || opcode == 'i') {
          // Inside an open index the operand must lie above the access itself, or the operator
          // would swallow the unfinished access.
          if (stack.empty() || (!opens.empty() && stack.size() <= opens.back() + 1)) return std::nullopt;
          e.kind = opcode == 'R' ? Expr::kNeg : opcode == 's' ? Expr::kStr : Expr::kNum;
          e.kids.push_back(std::move(stack.back()));
          stack.back() = std::move(e);
          continue;
        }
        if (!op_by_code(static_cast<char>(opcode))) return std::nullopt;
        // Lowest slot a binary operator may consume. With an access open at slot 2 the floor is 3,
        // so at least five entries are needed.
        std::size_t floor = opens.empty() ? 0 : opens.back() + 1;
        if (stack.size() < floor + 2) return std::nullopt;
        e.kind = Expr::kBinary;
        e.op = static_cast<char>(opcode);
        // The right operand was pushed last; swapping the two would break '-', '/' and the ordered
        // comparisons.
        e.kids.push_back(std::move(stack[stack.size() - 2]));
        e.kids.push_back(std::move(stack.back()));
        stack.pop_back();
        stack.back() = std::move(e);
        continue;
      }
    }
    stack.push_back(std::move(e));
  }
  // Empty input fails here too. The second test is needed because an unclosed access without
  // indices also leaves exactly one entry.
  if (stack.size() != 1 || !opens.empty()) return std::nullopt;
  return std::move(stack[0]);
}

// Walks by character, so a trail byte equal to a backslash or quote is not escaped. Single bytes
// outside printable ASCII, and pairs without a usable UTF-8 form, become hex escapes: byte 0x07
// prints as \x07.
std::string quote_text(std::string_view s) {
  std::string out = "\"";
  char buf[16];
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<std::uint8_t>(s[i]);
    std::size_t n = cp932::char_bytes(s, i);
    if (n == 2) {
      auto u = cp932::to_utf8(s.substr(i, 2));
      if (u && !u->empty() && u->find('\0') == std::string::npos) {
        out += *u;
      } else {
        std::snprintf(buf, sizeof buf, "\\x%02X\\x%02X", b, static_cast<std::uint8_t>(s[i + 1]));
        out += buf;
      }
    } else if (b == '\\') {
      out += "\\\\";
    } else if (b == '"') {
      out += "\\\"";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    }
    i += n;
  }
  return out + "\"";
}

namespace {

// 100 lies above every table entry, so operands other than binary ones never get parentheses from
// the binary case.
int precedence(const Expr& e) {
  return e.kind == Expr::kBinary ? op_by_code(e.op)->precedence : 100;
}

// On false, out may already hold part of the text; print discards it.
bool print_into(const Expr& e, const std::function<std::string(std::uint16_t)>& name, std::string& out) {
  auto var_head = [&](bool whole) {
    if (e.prefix == kbn::kPrefixReference) out += '`';
    else if (e.prefix == kbn::kPrefixReference2) out += '#';
    else if (e.prefix != 0) return false;
    if (whole) out += '@';
    out += name(e.var);
    return true;
  };
  switch (e.kind) {
    case Expr::kInt: out += std::to_string(e.integer); return true;
    case Expr::kReal: {
      if (!std::isfinite(e.real)) return false;
      char buf[40];
      // 17 significant digits bring any finite double back exactly. A whole value such as 3 prints
      // without a point, so ".0" is added to keep it a real when parsed.
      std::snprintf(buf, sizeof buf, "%.17g", e.real);
      out += buf;
      if (!std::strpbrk(buf, ".e")) out += ".0";
      return true;
    }
    case Expr::kText: out += quote_text(e.text); return true;
    case Expr::kVar: return var_head(false);
    case Expr::kWhole: return var_head(true);
    case Expr::kIndex:
      if (!var_head(false)) return false;
      out += '[';
      for (std::size_t i = 0; i < e.kids.size(); ++i) {
        if (i) out += ", ";
        if (!print_into(e.kids[i], name, out)) return false;
      }
      out += ']';
      return true;
    case Expr::kNeg: {
      const Expr& k = e.kids[0];
      // Without parentheses a negated 5 would print as -5 and parse back as a literal, losing the
      // 'R' token.
      bool wrap = k.kind == Expr::kBinary || k.kind == Expr::kInt || k.kind == Expr::kReal || k.kind == Expr::kNeg;
      out += '-';
      if (wrap) out += '(';
      if (!print_into(k, name, out)) return false;
      if (wrap) out += ')';
      return true;
    }
    case Expr::kStr:
    case Expr::kNum:
      out += e.kind == Expr::kStr ? "str(" : "num(";
      if (!print_into(e.kids[0], name, out)) return false;
      out += ')';
      return true;
    case Expr::kBinary: {
      int p = precedence(e);
      for (int side = 0; side < 2; ++side) {
        const Expr& k = e.kids[side];
        int kp = precedence(k);
        // The parser groups to the left, so an equal-precedence right side needs parentheses: a -
        // (b - c) keeps them, (a - b) - c does not. This holds for '+' as well, to preserve token
        // order.
        bool wrap = kp < p || (side == 1 && kp == p);
        if (side) {
          out += ' ';
          out += op_by_code(e.op)->source;
          out += ' ';
        }
        if (wrap) out += '(';
        if (!print_into(k, name, out)) return false;
        if (wrap) out += ')';
      }
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> print(const Expr& e, const std::function<std::string(std::uint16_t)>& var_name) {
  std::string out;
  if (!print_into(e, var_name, out)) return std::nullopt;
  return out;
}

}  // namespace kivra::kvasm
