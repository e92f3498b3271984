#include "tools/kvasm/disassembler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/byte_cursor.h"
#include "base/cp932.h"
#include "base/default_keys.h"
#include "base/report.h"
#include "tools/catalog/command_ids.h"
#include "tools/kbn/expression_encoder.h"
#include "tools/kbn/label_builder.h"
#include "tools/kvasm/assembler.h"
#include "tools/kvasm/expression.h"
#include "tools/kvasm/lexer.h"
#include "vm/compiled/compiled_messages.h"

namespace kivra::kvdis {

using namespace kivra::compiled;
using kvasm::Expect;
using kvasm::Expr;
using kvasm::ValueType;

namespace {

constexpr std::string_view kAssignOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
constexpr std::uint8_t id(catalog::Command c) { return static_cast<std::uint8_t>(c); }
using C = catalog::Command;
constexpr std::uint8_t kCmdCall = id(C::call), kCmdAssign = id(C::assign), kCmdReturn = id(C::return_),
                       kCmdMessage = id(C::message), kCmdBranch = id(C::block_branch), kCmdHead = id(C::block_head),
                       kCmdRepeat = id(C::block_repeat), kCmdEnd = id(C::block_end), kCmdLoop = id(C::loop_head),
                       kCmdLoopEnd = id(C::loop_end);

// Keeps the readers' reports so a refused file can say why.
class CollectingReporter : public Reporter {
public:
  // Strings in a report are CP932 and are converted lossily, which is enough for an error text but
  // not for anything that has to be assembled again.
  void report(const ReportRequest& r) override {
    std::string line = "message " + std::to_string(r.number);
    for (const auto& a : r.args) {
      line += ": ";
      if (auto* s = std::get_if<std::string>(&a)) line += cp932::to_utf8_lossy(*s);
      else line += std::to_string(std::get<std::int64_t>(a));
    }
    lines.push_back(line);
  }
  std::string text() const {
    std::string s;
    for (const auto& l : lines) s += (s.empty() ? "" : "; ") + l;
    return s;
  }
  std::vector<std::string> lines;
};

// One call of line() must add exactly one physical line. Text with a line break inside it would
// put lines_ out of step and spoil the .line directives that BodyPrinter works out from
// next_line().
class Out {
public:
  void line(const std::string& l) {
    text_ += l;
    text_ += '\n';
    ++lines_;
  }
  // Counted from 1: with nothing written yet the next line is 1.
  int next_line() const { return lines_ + 1; }
  // Moves the text out but leaves the counter as it is, so it is meant as the last call on the
  // object.
  std::string take() { return std::move(text_); }

private:
  std::string text_;
  int lines_ = 0;
};

// Unwraps a reader's result. The reporter is shared by successive reads, so the error text joins
// whatever has been reported up to then, not just the last report.
template <class T>
T need(std::optional<T> v, const std::string& name, const CollectingReporter& rep) {
  if (!v) throw DisassembleError(name + " refused: " + rep.text());
  return std::move(*v);
}

// The reference points into the map, so files must outlive its use. Names are looked up in lower
// case, the form read_kvbin_folder() stores.
const std::vector<std::uint8_t>& file_of(const KvbinFiles& files, const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) throw DisassembleError(name + " is missing");
  return it->second;
}

std::string hex(std::span<const std::uint8_t> bytes, bool spaced = false) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (spaced && i) s += ' ';
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    s += buf;
  }
  return s;
}

// 17 significant digits are enough to bring back the same double. A whole number prints without a
// point, so ".0" is added to keep it a real: 3 becomes "3.0", while "1e+20" stays as it is. An
// infinity or NaN has no form here that reads back, which is why render_game() turns those away
// first.
std::string real_text(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  std::string s = buf;
  if (!std::strpbrk(buf, ".e")) s += ".0";
  return s;
}

// Bytes go through unsigned char because CP932 lead bytes are negative in a signed char, and
// std::isalpha has no defined result for such values. An empty name or one starting with a digit
// is not plain, so label_text() quotes it.
bool plain_identifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::string label_text(const std::string& cp932_name) {
  return plain_identifier(cp932_name) ? cp932_name : kvasm::quote_text(cp932_name);
}

// A quoted literal that the lexer reads back to exactly these bytes.
std::optional<std::string> exact_literal(std::string_view cp932_text) {
  // Quoting alone does not prove that the bytes survive, so the literal is lexed again and must
  // give one text token with the same bytes and nothing after it. On null the caller picks its own
  // way out: an error for the key, messages and file names, a note for the title, hex for a
  // message argument.
  std::string q = kvasm::quote_text(cp932_text);
  try {
    kvasm::Lexer lx(q);
    kvasm::Token t = lx.next();
    if (t.kind == kvasm::TokenKind::kText && t.text == cp932_text && lx.at_end()) return q;
  } catch (const kvasm::SyntaxError&) {
  }
  return std::nullopt;
}

// Names and types of variables as the printed source will declare them.
class Names {
public:
  Names(const catalog::Catalog& cat, const std::vector<VariableDecl>& decls, bool standard) : cat_(cat) {
    // standard means the declarations begin with the catalogue's system variables. Those then keep
    // their catalogue names, and the loop below names just the declarations after them.
    if (standard)
      for (const auto& v : cat.variables) name_[v.number] = v.name;
    for (std::size_t i = standard ? catalog::kSystemVariables : 0; i < decls.size(); ++i) {
      const auto& d = decls[i];
      std::string n = "v" + std::to_string(d.var);
      // Two declarations may share a variable number but need different names in the source. With
      // number 300 declared twice, the first is v300 and the second v300_1.
      for (int k = 1; taken_.count(n); ++k) n = "v" + std::to_string(d.var) + "_" + std::to_string(k);
      taken_.insert(n);
      decl_names_.push_back(n);
      // For a repeated number the first name is kept, while the type on the next line is replaced
      // by the last declaration's.
      name_.try_emplace(d.var, n);
      type_[d.var] = static_cast<ValueType>(d.type);
    }
    // The reverse map is filled from name_ first and then from the declared names, so that a
    // second name such as v300_1, which name_ does not hold, also resolves to its number.
    for (const auto& [num, nm] : name_) by_name_[nm] = num;
    for (std::size_t i = 0; i < decl_names_.size(); ++i)
      by_name_[decl_names_[i]] = decls[(standard ? catalog::kSystemVariables : 0) + i].var;
    // Both lambdas capture this, so a Names object has to stay where it was built; a copy's scope
    // would still ask the first object. by_name is what the parser uses in infix() to read back
    // the names that name() printed.
    scope.by_name = [this](std::string_view n) -> std::optional<kvasm::VarInfo> {
      auto it = by_name_.find(std::string(n));
      if (it != by_name_.end()) return kvasm::VarInfo{it->second, type(it->second)};
      if (auto* v = cat_.variable(n)) return kvasm::VarInfo{v->number, static_cast<ValueType>(v->type)};
      return std::nullopt;
    };
    scope.type_of = [this](std::uint16_t n) { return type(n); };
  }
  // A declaration wins over the catalogue. The catalogue list is indexed by variable number here,
  // so its order must match the numbers. An undeclared variable beyond the system range counts as
  // an integer.
  ValueType type(std::uint16_t n) const {
    auto it = type_.find(n);
    if (it != type_.end()) return it->second;
    if (n < catalog::kSystemVariables) return static_cast<ValueType>(cat_.variables[n].type);
    return ValueType::kInt;
  }
  // A variable without a name is written by number, for example $412.
  std::string name(std::uint16_t n) const {
    auto it = name_.find(n);
    return it != name_.end() ? it->second : "$" + std::to_string(n);
  }
  // The index counts from the first declaration after the system ones when the list is standard,
  // and from the start otherwise. Callers subtract the system count themselves, and at() throws if
  // they get it wrong.
  const std::string& decl_name(std::size_t i) const { return decl_names_.at(i); }
  kvasm::VarScope scope;

private:
  const catalog::Catalog& cat_;
  std::map<std::uint16_t, std::string> name_;
  std::map<std::uint16_t, ValueType> type_;
  std::set<std::string> taken_;
  std::vector<std::string> decl_names_;
  std::map<std::string, std::uint16_t> by_name_;
};

// The infix form of an expression when it encodes back to the same bytes
// and type byte.
std::optional<std::string> infix(std::span<const std::uint8_t> bytes, std::uint8_t type, Expect expect,
                                 const Names& names, std::optional<ValueType>* target_type,
                                 ValueType* static_type = nullptr) {
  // The bytes are decoded to a tree and printed, then that text is parsed and encoded with the
  // type the argument expects. A failure at any stage gives null and the caller falls back to raw
  // tokens, so an infix value in the output has been shown to encode to the same bytes.
  auto e = kvasm::decode(bytes, [&](std::uint16_t n) { return names.type(n); });
  if (!e) return std::nullopt;
  auto text = kvasm::print(*e, [&](std::uint16_t n) { return names.name(n); });
  if (!text) return std::nullopt;
  try {
    kvasm::Lexer lx(*text);
    Expr again = kvasm::parse_expression(lx, names.scope);
    if (!lx.at_end()) return std::nullopt;
    auto enc = kvasm::encode(again, expect);
    // The type byte has to match as well: the same bytes under another type would give a different
    // argument record.
    if (enc.bytes.size() != bytes.size() || !std::equal(bytes.begin(), bytes.end(), enc.bytes.begin()) || enc.type != type)
      return std::nullopt;
    if (static_type) *static_type = kvasm::type_of(again);
    // Set only when the expression is a lone variable, an indexed element or a whole array without
    // a prefix. Otherwise the caller's value stays unset, and the assigned value is typed without
    // a target.
    if (target_type && !again.prefix &&
        (again.kind == Expr::kVar || again.kind == Expr::kIndex || again.kind == Expr::kWhole))
      *target_type = again.var_type;
  } catch (const kvasm::SyntaxError&) {
    return std::nullopt;
  }
  return text;
}

class BodyPrinter {
public:
  BodyPrinter(Out& out, const catalog::Catalog& cat, const Names& names) : out_(out), cat_(cat), names_(names) {}

  // One instruction as the flat form writes it, and what the structured
  // form needs to know about its records.
  struct Line {
    // These bytes would be lost if not written out, and the offsets of later arguments would shift
    // with them.
    std::vector<std::uint8_t> pre;  // expression bytes no record consumes, before it
    std::string text;               // the flat statement
    std::vector<bool> pretty;       // record printed as an infix value
    // False for a record printed as raw arg{...} fields. target() relies on this to tell a jump
    // target from an expression.
    std::vector<bool> consumed;     // record's bytes follow in the expression area
    std::vector<std::string> values;
    // When false, a .word line has to precede the statement and no structured form is used.
    bool word_ok = true;            // the word is the one the assembler gives
  };

  void print(const ScriptBody& body, const std::vector<const LabelRecord*>& labels, bool structured) {
    std::size_t c = 0;
    std::vector<Line> lines;
    // Every instruction is analysed before anything is printed, because structure() looks ahead to
    // the next Line. c runs through the expression area across the whole body, so the calls must
    // stay in instruction order.
    for (std::size_t i = 0; i < body.instructions.size(); ++i) lines.push_back(analyse(body, i, c));
    const auto& ex = body.expressions;
    std::size_t li = 0;
    line_delta_ = 0;
    opens_.clear();
    for (std::size_t i = 0; i < body.instructions.size();) {
      // labels must be sorted by ip. A label on the second half of a two-instruction statement is
      // never met here, since i steps over it; li then stops, and that label and the later ones
      // are written after the body with an explicit ip.
      for (; li < labels.size() && labels[li]->ip == i; ++li) label(*labels[li], false);
      std::size_t used = 1;
      std::string text = lines[i].text;
      // Taken before structure() changes opens_, so an opening statement is indented at the outer
      // level and its contents one level deeper. For "end" the block is already popped and the
      // depth is read again; "else" and "elif" keep their block open and step back by one.
      std::size_t indent = opens_.size();
      if (structured) {
        if (auto s = structure(body, lines, i, used)) {
          text = *s;
          if (text == "end") indent = opens_.size();
          else if (text == "else" || text.rfind("elif ", 0) == 0) indent = opens_.size() - 1;
        }
      }
      for (std::size_t k = 0; k < used; ++k)
        if (!lines[i + k].pre.empty()) bytes_line(lines[i + k].pre);
      if (!lines[i].word_ok) out_.line(".word " + std::to_string(body.instructions[i].word));
      std::int64_t expected = out_.next_line() + line_delta_;
      if (static_cast<std::int64_t>(body.lines[i]) != expected) {
        out_.line(".line " + std::to_string(body.lines[i]));
        line_delta_ = static_cast<std::int64_t>(body.lines[i]) - out_.next_line();
      }
      out_.line(std::string(2 * indent, ' ') + text);
      i += used;
    }
    // Labels left over belong to the end of the body, where the position is implied, or have an ip
    // the loop could not place, which is written out.
    for (; li < labels.size(); ++li) label(*labels[li], labels[li]->ip != body.instructions.size());
    // Bytes after the last consumed argument belong to no statement but are still part of the
    // expression area.
    if (c < ex.size()) bytes_line(std::vector<std::uint8_t>(ex.begin() + c, ex.end()));
  }

  void label(const LabelRecord& r, bool explicit_ip, std::optional<std::uint16_t> file = std::nullopt) {
    std::string s = ".label " + label_text(r.name);
    unsigned blocks = 0, loops = 0;
    // The depths the assembler would work out are those of the blocks open at this point; if and
    // while count as blocks, loop counts apart. Only a depth that differs is written. In the flat
    // form nothing is ever open, so any depth other than 0 appears.
    for (const auto& o : opens_) (o.kind == Open::kLoop ? loops : blocks)++;
    if (r.block_depth != blocks) s += " block=" + std::to_string(r.block_depth);
    if (r.loop_depth != loops) s += " loop=" + std::to_string(r.loop_depth);
    if (explicit_ip) s += " ip=" + std::to_string(r.ip);
    if (file) s += " file=" + std::to_string(*file);
    out_.line(s);
  }

private:
  Line analyse(const ScriptBody& body, std::size_t i, std::size_t& c) {
    const auto& ex = body.expressions;
    const Instruction& ins = body.instructions[i];
    auto recs = body.arguments_of(i);
    Line line;
    std::vector<std::string> parts;
    bool consumed_any = false;
    std::optional<ValueType> target_type;
    bool cmd_named = ins.command < cat_.commands.size() && cat_.commands[ins.command].bound;
    line.pretty.assign(recs.size(), false);
    line.consumed.assign(recs.size(), false);
    line.values.assign(recs.size(), "");
    std::vector<ValueType> types(recs.size(), ValueType::kInt);
    for (std::size_t k = 0; k < recs.size(); ++k) {
      const ArgumentRecord& r = recs[k];
      bool in_range = r.length > 0 && r.offset <= ex.size() && r.length <= ex.size() - r.offset;
      bool consume = in_range && r.reserved == 0 && r.offset >= c && (r.offset == c || !consumed_any);
      if (!consume) {
        std::string raw = "arg{" + std::to_string(r.number) + "," + std::to_string(r.type) + "," +
                          std::to_string(r.op) + "," + std::to_string(r.length) + "," + std::to_string(r.offset);
        if (r.reserved) raw += "," + std::to_string(r.reserved);
        parts.push_back(raw + "}");
        continue;
      }
      if (r.offset > c) line.pre.insert(line.pre.end(), ex.begin() + c, ex.begin() + r.offset);
      auto bytes = std::span<const std::uint8_t>(ex).subspan(r.offset, r.length);
      c = r.offset + r.length;
      consumed_any = true;
      line.consumed[k] = true;
      std::optional<std::string> value;
      if (r.op <= 8) {
        if (ins.command == kCmdMessage && r.number == catalog::args::message::text) {
          if (r.type == 3) value = exact_literal(std::string(bytes.begin(), bytes.end()));
        } else {
          std::optional<int> tt;
          if (target_type) tt = static_cast<int>(*target_type);
          Expect expect = kvasm::argument_expect(cat_, ins.command, r.number, tt);
          value = infix(bytes, r.type, expect, names_,
                        ins.command == kCmdAssign && r.number == catalog::args::assign::target ? &target_type : nullptr,
                        &types[k]);
        }
      }
      if (value) {
        std::string name = "#" + std::to_string(r.number);
        if (cmd_named && r.number < cat_.commands[ins.command].args.size() &&
            cat_.commands[ins.command].args[r.number].name[0] != '_')
          name = cat_.commands[ins.command].args[r.number].name;
        line.pretty[k] = true;
        line.values[k] = *value;
        parts.push_back(name + std::string(kAssignOps[r.op]) + *value);
      } else {
        parts.push_back("arg{" + std::to_string(r.number) + "," + std::to_string(r.type) + "," +
                        std::to_string(r.op) + "}=tok{" + hex(bytes) + "}");
      }
    }
    line.word_ok = ins.word == kvasm::instruction_word(ins.command, recs);
    const auto& pretty = line.pretty;
    const auto& values = line.values;
    if (ins.command == kCmdAssign && recs.size() == 2 && pretty[0] && pretty[1] &&
        recs[0].number == catalog::args::assign::target && recs[1].number == catalog::args::assign::value &&
        recs[1].op == 0 && target_form(values[0])) {
      line.text = values[0] + " " + std::string(kAssignOps[recs[0].op]) + " " + values[1];
    } else if (auto sugar = call_form(ins.command, recs, pretty, values, types)) {
      line.text = *sugar;
    } else {
      bool keyword = ins.command == kCmdCall || ins.command == kCmdReturn;
      line.text = cmd_named && !keyword ? cat_.commands[ins.command].name : "#" + std::to_string(ins.command);
      for (const auto& p : parts) line.text += " " + p;
    }
    return line;
  }

  // ---- structured statements: the lowering read backwards ------------------

  struct Open {
    enum Kind { kIf, kWhile, kLoop } kind;
    // Index of the closing instruction: 48 for if and while, 58 for loop. A while is printed as
    // closed one instruction earlier, since its 47 and 48 share one "end".
    std::size_t end;
    // Index of the 11 that starts the next branch, 0 when no branch is pending. An if entry can be
    // closed or continued only at these exact indexes.
    std::size_t next = 0;  // if: the pending branch
  };

  // Used for instructions that a bare keyword stands for. The keyword can show neither arguments
  // nor an odd word nor stray bytes, so any of these forces the flat form.
  static bool plain(const Instruction& ins, std::uint8_t command, const Line& l) {
    return ins.command == command && ins.argc == 0 && l.word_ok && l.pre.empty();
  }
  // A record holding a jump target: length = target, offset 0, no bytes.
  static bool target(const ArgumentRecord& r, std::uint8_t number, const Line& l, std::size_t k) {
    // The callers test these records after a condition or count that took at least one byte. c is
    // past 0 by then, so analyse() cannot have consumed a record with offset 0 as an expression.
    return !l.consumed[k] && r.number == number && r.type == 1 && r.op == 0 && r.reserved == 0 && r.offset == 0;
  }
  static bool value(const ArgumentRecord& r, std::uint8_t number, const Line& l, std::size_t k) {
    return l.pretty[k] && r.number == number && r.op == 0;
  }

  std::optional<std::string> structure(const ScriptBody& body, const std::vector<Line>& lines, std::size_t i,
                                       std::size_t& used) {
    const auto& ins = body.instructions;
    std::size_t n = ins.size();
    const Line& l = lines[i];
    auto recs = body.arguments_of(i);
    auto same_line = [&](std::size_t a) { return a < n && body.lines[a] == body.lines[i]; };
    if (!opens_.empty()) {
      Open& top = opens_.back();
      if (top.kind == Open::kIf && i == top.end && plain(ins[i], 48, l)) {
        opens_.pop_back();
        return "end";
      }
      if (top.kind == Open::kLoop && i == top.end && plain(ins[i], 58, l)) {
        opens_.pop_back();
        return "end";
      }
      if (top.kind == Open::kWhile && i + 1 == top.end && plain(ins[i], 47, l) && plain(ins[i + 1], 48, lines[i + 1]) &&
          same_line(i + 1)) {
        opens_.pop_back();
        used = 2;
        return "end";
      }
      if (top.kind == Open::kIf && top.next == i + 1 && plain(ins[i], 45, l) && same_line(i + 1) &&
          ins[i + 1].command == kCmdBranch && lines[i + 1].word_ok && lines[i + 1].pre.empty()) {
        auto brecs = body.arguments_of(i + 1);
        const Line& bl = lines[i + 1];
        if (brecs.empty()) {
          top.next = 0;
          used = 2;
          return "else";
        }
        if (brecs.size() == 2 && value(brecs[0], 0, bl, 0) && target(brecs[1], 1, bl, 1) && brecs[1].length > i + 1) {
          top.next = brecs[1].length;
          used = 2;
          return "elif " + bl.values[0];
        }
      }
    }
    if (!l.word_ok || !l.pre.empty()) return std::nullopt;
    std::size_t limit = opens_.empty() ? n : opens_.back().end;
    int blocks = 0, loops = 0;
    for (const auto& o : opens_) (o.kind == Open::kLoop ? loops : blocks)++;
    if (ins[i].command == kCmdHead && recs.size() == 3 && value(recs[0], 0, l, 0) && target(recs[1], 1, l, 1) &&
        target(recs[2], 2, l, 2) && blocks < 63) {
      std::size_t end = recs[2].length, next = recs[1].length;
      if (end > i && end <= limit && end < n) {
        if (next == 0 && end >= i + 2 && ins[end].command == kCmdEnd && ins[end - 1].command == kCmdRepeat &&
            ins[end - 1].argc == 0) {
          opens_.push_back({Open::kWhile, end});
          return "while " + l.values[0];
        }
        if (next == 0 || (next > i && next < end)) {
          opens_.push_back({Open::kIf, end, next});
          return "if " + l.values[0];
        }
      }
    }
    if (ins[i].command == kCmdLoop && recs.size() == 2 && value(recs[0], 0, l, 0) && target(recs[1], 1, l, 1) &&
        loops < 63) {
      std::size_t end = recs[1].length;
      if (end > i && end <= limit && end < n && ins[end].command == kCmdLoopEnd) {
        opens_.push_back({Open::kLoop, end});
        return l.values[0] == "-1" ? std::string("loop") : "loop " + l.values[0];
      }
    }
    std::uint8_t cmd = ins[i].command;
    if (cmd == 46 || cmd == 47 || cmd == 56 || cmd == 57) {
      bool brk = cmd == 46 || cmd == 56;
      int levels = 0;
      for (auto it = opens_.rbegin(); it != opens_.rend(); ++it) {
        if (it->kind == Open::kLoop) {
          if ((cmd == 56 || cmd == 57) && recs.empty()) return brk ? "break" : "continue";
          return std::nullopt;
        }
        ++levels;
        if (it->kind == Open::kWhile) {
          if (cmd != 46 && cmd != 47) return std::nullopt;
          if (levels == 1 && recs.empty()) return brk ? "break" : "continue";
          if (levels != 1 && recs.size() == 1 && value(recs[0], 0, l, 0) && l.values[0] == std::to_string(levels))
            return brk ? "break" : "continue";
          return std::nullopt;
        }
      }
      return std::nullopt;
    }
    if (cmd == 42 && recs.size() == 1 && value(recs[0], 0, l, 0))
      return "goto " + jump_label(l.values[0]);
    return std::nullopt;
  }

  // A label as goto and call take it: a text literal as it is, any other
  // expression ("A" + str(n) too) in parentheses.
  static std::string jump_label(const std::string& v) {
    bool literal = !v.empty() && v[0] == '"';
    for (std::size_t i = 1; literal && i < v.size(); ++i) {
      if (v[i] == '\\') {
        ++i;
      } else if (v[i] == '"') {
        literal = i + 1 == v.size();
        break;
      }
    }
    return literal ? v : "(" + v + ")";
  }

  // "call LABEL a, b, ..." / "return a, b, ...": parameters numbered in order
  // within their type, each typed by its own expression.
  static std::optional<std::string> call_form(std::uint8_t command, std::span<const ArgumentRecord> recs,
                                              const std::vector<bool>& pretty, const std::vector<std::string>& values,
                                              const std::vector<ValueType>& types) {
    if (command != kCmdCall && command != kCmdReturn) return std::nullopt;
    bool call = command == kCmdCall;
    std::string text = call ? "call" : "return";
    std::size_t k = 0;
    if (call) {
      if (recs.empty() || recs[0].number != 0 || !pretty[0] || recs[0].op) return std::nullopt;
      text += " " + jump_label(values[0]);
      k = 1;
    }
    int counts[3] = {0, 0, 0};
    for (bool first = true; k < recs.size(); ++k, first = false) {
      if (!pretty[k] || recs[k].op) return std::nullopt;
      int group = types[k] == ValueType::kInt ? 0 : types[k] == ValueType::kReal ? 1 : 2;
      if (recs[k].number != (call ? 1 : 0) + group * 16 + counts[group]++) return std::nullopt;
      text += (first ? " " : ", ") + values[k];
    }
    return text;
  }

  // The assembler takes "x = ..." as an assignment only when the target is a
  // plain variable term.
  static bool target_form(const std::string& v) {
    return !v.empty() && (v[0] == '`' || v[0] == '#' || v[0] == '@' || v[0] == '$' ||
                          std::isalpha(static_cast<unsigned char>(v[0])) || v[0] == '_');
  }
  void bytes_line(const std::vector<std::uint8_t>& b) {
    // Long runs are split into lines of 32 bytes, so 70 bytes give lines of 32, 32 and 6. Each one
    // counts as an output line, which is why these are written before the line number is compared
    // in print().
    for (std::size_t i = 0; i < b.size(); i += 32) {
      std::size_t n = std::min<std::size_t>(32, b.size() - i);
      out_.line(".bytes " + hex(std::span<const std::uint8_t>(b).subspan(i, n), true));
    }
  }

  Out& out_;
  const catalog::Catalog& cat_;
  const Names& names_;
  // Recorded source line minus physical output line, as set by the last .line directive; reset for
  // each body.
  std::int64_t line_delta_ = 0;
  // Blocks opened and not yet closed, innermost last. Stays empty in the flat form.
  std::vector<Open> opens_;
};

// Reads the fields in file order, so the order of these statements is the file layout. Success is
// asked for once, after the title, whose 16-bit length comes just before its bytes. Bytes left
// over are not an error but go into notes, where each remark starts with a space.
std::optional<kbn::EngineConfig> read_config(std::span<const std::uint8_t> bytes, std::string& notes) {
  ByteCursor c(bytes);
  kbn::EngineConfig k;
  k.stamp.tag = c.u32();
  k.stamp.format = c.u32();
  for (auto& b : k.header_rest) b = c.u8();
  k.screen_width = c.u32();
  k.screen_height = c.u32();
  k.window_visible = c.u32();
  for (auto& b : k.image_extensions) b = c.u8();
  for (auto& b : k.sound_extensions) b = c.u8();
  k.frame_thread = c.u32();
  k.debug_mode = c.u32();
  k.sound_mode = c.u32();
  k.resizable = c.u32();
  k.window_frame = c.u32();
  k.unused60 = c.u32();
  k.loose_first_developing = c.u32();
  k.loose_first_packaged = c.u32();
  k.unused72 = c.u32();
  k.title = c.text(c.u16());
  if (!c.ok()) return std::nullopt;
  if (!c.at_end()) notes += " trailing bytes";
  return k;
}

std::string config_directive(const kbn::EngineConfig& k, std::string& notes) {
  // The directive lists only what differs from the defaults, so an untouched configuration gives
  // an empty string and no line at all. A field without a name in the directive cannot be written
  // and is put in notes instead.
  kbn::EngineConfig d = kvasm::default_config();
  std::string s;
  auto num = [&](const char* name, std::uint32_t v, std::uint32_t dv) {
    if (v != dv) s += std::string(" ") + name + "=" + std::to_string(v);
  };
  num("width", k.screen_width, d.screen_width);
  num("height", k.screen_height, d.screen_height);
  num("visible", k.window_visible, d.window_visible);
  num("debug", k.debug_mode, d.debug_mode);
  num("sound", k.sound_mode, d.sound_mode);
  num("resizable", k.resizable, d.resizable);
  num("frame", k.window_frame, d.window_frame);
  num("frame_thread", k.frame_thread, d.frame_thread);
  num("loose_developing", k.loose_first_developing, d.loose_first_developing);
  num("loose_packaged", k.loose_first_packaged, d.loose_first_packaged);
  if (k.title != d.title) {
    if (auto q = exact_literal(k.title)) s += " title=" + *q;
    else notes += " title";
  }
  if (k.stamp != d.stamp || k.header_rest != d.header_rest) notes += " header";
  if (k.image_extensions != d.image_extensions || k.sound_extensions != d.sound_extensions) notes += " extension lists";
  if (k.unused60 != d.unused60 || k.unused72 != d.unused72) notes += " unused fields";
  return s.empty() ? "" : ".config" + s;
}

// Dimensions follow in brackets: a real with dimensions 3 and 4 gives "real[3,4]", and a scalar
// has no brackets. Any type other than integer or real prints as text, so render_game() checks the
// range before calling.
std::string type_text(std::uint8_t type, const std::vector<std::uint32_t>& dims) {
  std::string s = type == kTypeInteger ? "int" : type == kTypeReal ? "real" : "text";
  if (!dims.empty()) {
    s += "[";
    for (std::size_t i = 0; i < dims.size(); ++i) s += (i ? "," : "") + std::to_string(dims[i]);
    s += "]";
  }
  return s;
}

std::string body_file_name(std::uint32_t n) {
  char buf[32];
  // Padded to five digits, so file 7 is kvt00007.kbn.
  std::snprintf(buf, sizeof buf, "kvt%05u.kbn", n);
  return buf;
}

}  // namespace

namespace {

// kve.kbn's record count as its header gives it (the reader keeps no more
// than 256 records, the writer writes the count it keeps).
std::uint32_t message_count_field(const std::vector<std::uint8_t>& bytes) {
  ByteCursor c(bytes);
  c.skip(8);
  const std::uint32_t count = c.u32();
  return c.ok() ? count : 0;
}

std::string render_game(const KvbinFiles& files, const DisassembleOptions& options, bool structured) {
  const catalog::Catalog& cat = options.catalog ? *options.catalog : catalog::builtin();
  std::string key_text = options.key_text.empty() ? std::string(kDefaultScriptKeyText) : options.key_text;
  CollectingReporter rep;
  auto kve = need(read_message_file(file_of(files, "kve.kbn"), rep), "kve.kbn", rep);
  auto kvc = need(read_command_catalog(file_of(files, "kvc.kbn"), rep), "kvc.kbn", rep);
  auto kvt = need(read_script_info(file_of(files, "kvt.kbn"), rep), "kvt.kbn", rep);
  auto list = need(read_script_file_list(file_of(files, "kvt_list.kbn"), rep), "kvt_list.kbn", rep);
  auto kvv = need(read_variable_decls(file_of(files, "kvv.kbn"), rep), "kvv.kbn", rep);
  auto kvl = need(read_label_table(file_of(files, "kvl.kbn"), rep), "kvl.kbn", rep);
  auto key = ScriptKey::from_text(key_text);

  Out out;
  out.line("; disassembled by kvdis; kvasm assembles this text back into the same files");
  std::string notes;
  if (key_text != kDefaultScriptKeyText) {
    auto q = exact_literal(key_text);
    if (!q) throw DisassembleError("the key text cannot be written as a literal");
    out.line(".key " + *q);
  }
  if (auto it = files.find("kvcfg.kbn"); it != files.end()) {
    std::string cfg_notes;
    auto cfg = read_config(it->second, cfg_notes);
    if (!cfg) throw DisassembleError("kvcfg.kbn refused: truncated");
    std::string d = config_directive(*cfg, cfg_notes);
    if (!d.empty()) out.line(d);
    if (!cfg_notes.empty()) notes += " kvcfg.kbn (" + cfg_notes.substr(1) + ")";
  }
  if (kvc != kvasm::catalog_commands(cat)) notes += " kvc.kbn";
  if (kve.stamp != FileStamp{} || kve.reserved) notes += " kve.kbn header";
  if (message_count_field(file_of(files, "kve.kbn")) > compiled::kMaxMessages) notes += " kve.kbn count above 256";
  if (kve.entries != kvasm::catalog_messages(cat).entries) {
    out.line(".messages none");
    // The engine shows the first text of a number and never a later one;
    // the text form holds one text a number (a second .message replaces
    // the first), so only the texts the engine can show are printed.
    std::set<std::uint32_t> printed;
    for (const auto& m : kve.entries) {
      if (!printed.insert(m.number).second) continue;
      auto q = exact_literal(m.text);
      if (!q) throw DisassembleError("message " + std::to_string(m.number) + " cannot be written as a literal");
      out.line(".message " + std::to_string(m.number) + " " + *q);
    }
    if (printed.size() != kve.entries.size()) notes += " kve.kbn repeated message numbers";
  }

  const auto& sys = kvasm::catalog_variables(cat);
  bool standard = kvv.decls.size() >= sys.size() && std::equal(sys.begin(), sys.end(), kvv.decls.begin());
  if (!standard) out.line(".nosysvars");
  Names names(cat, kvv.decls, standard);
  std::int64_t next_var = catalog::kSystemVariables;
  std::uint32_t highest = standard ? catalog::kSystemVariables - 1 : 0;
  std::map<std::uint16_t, std::vector<const VariableDecl*>> by_number;
  bool refused_sharing = false;
  for (std::size_t i = standard ? sys.size() : 0; i < kvv.decls.size(); ++i) {
    const auto& d = kvv.decls[i];
    for (const VariableDecl* other : by_number[d.var])
      // Names are printed by number, so the text holds only numbers shared
      // by one type.
      if (!kvasm::may_share_variable_number(*other, d) || other->type != d.type) refused_sharing = true;
    by_number[d.var].push_back(&d);
    if (d.type < 1 || d.type > 3) throw DisassembleError("kvv.kbn: a declaration of type " + std::to_string(d.type));
    std::string s = ".var " + names.decl_name(standard ? i - sys.size() : i) + " " + type_text(d.type, d.dims);
    if (d.type == kTypeInteger && d.initial_integer) s += " = " + std::to_string(d.initial_integer);
    if (d.type == kTypeReal && (d.initial_real != 0.0 || std::signbit(d.initial_real))) {
      if (!std::isfinite(d.initial_real)) throw DisassembleError("kvv.kbn: an initial real that is not finite");
      s += " = " + real_text(d.initial_real);
    }
    if (d.type == kTypeText && d.initial_tokens != kbn::text_expression("")) {
      auto v = infix(d.initial_tokens, 3, Expect::kText, names, nullptr);
      s += " = " + (v ? *v : "tok{" + hex(d.initial_tokens) + "}");
    }
    if (d.var != next_var) s += " num=" + std::to_string(d.var);
    next_var = d.var != next_var ? std::max<std::int64_t>(next_var, d.var + 1) : next_var + 1;
    if (d.scope == kScopeFile) s += " scope=file";
    else if (d.scope == kScopeGlobalKept) s += " scope=keep";
    else if (d.scope != kScopeGlobal) s += " scope=" + std::to_string(d.scope);
    if (d.var_class) s += " class=" + std::to_string(d.var_class);
    if (d.scope == kScopeFile || d.file) s += " file=" + std::to_string(d.file);
    out.line(s);
    highest = std::max<std::uint32_t>(highest, d.var);
  }
  if (kvv.stamp != FileStamp{}) notes += " kvv.kbn header";
  if (refused_sharing) notes += " variables sharing a number";

  // Labels by file, in instruction order; those outside any body go last
  // with their position written out.
  std::map<std::uint32_t, std::vector<const LabelRecord*>> by_file;
  std::vector<const LabelRecord*> stray;
  std::map<std::uint32_t, std::size_t> sizes;
  std::map<std::uint32_t, ScriptBody> bodies;
  for (const auto& rec : list.records) {
    std::string name = body_file_name(rec.number);
    auto body = read_script_body(file_of(files, name), key, name, rep);
    if (!body) throw DisassembleError(name + " refused: " + rep.text());
    bodies[rec.number] = std::move(*body);
  }
  for (const auto& l : kvl.labels) {
    auto b = bodies.find(l.file);
    if (b != bodies.end() && l.ip <= b->second.instructions.size()) by_file[l.file].push_back(&l);
    else stray.push_back(&l);
  }
  for (auto& [f, v] : by_file)
    std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->ip < b->ip; });
  if (!stray.empty() && list.records.empty()) notes += " labels without a script file";

  // The label order the printout gives must build the same table.
  std::vector<LabelRecord> order;
  for (const auto& rec : list.records)
    for (auto* l : by_file[rec.number]) order.push_back(*l);
  if (!list.records.empty())
    for (auto* l : stray) order.push_back(*l);
  LabelTable rebuilt = kbn::make_label_table(order);
  if (!(rebuilt.labels == kvl.labels && rebuilt.bucket_start == kvl.bucket_start)) notes += " label order";
  if (kvl.stamp != FileStamp{}) notes += " kvl.kbn header";

  if (kvt.highest_variable != highest || kvt.count != kvl.labels.size())
    out.line(".kvt highest=" + std::to_string(kvt.highest_variable) + " count=" + std::to_string(kvt.count));
  if (kvt.stamp != FileStamp{}) notes += " kvt.kbn header";
  if (list.stamp != FileStamp{}) notes += " kvt_list.kbn header";

  BodyPrinter printer(out, cat, names);
  bool first = true;
  for (const auto& rec : list.records) {
    const ScriptBody& body = bodies[rec.number];
    auto q = exact_literal(rec.name);
    if (!q) throw DisassembleError("a script file name cannot be written as a literal");
    out.line("");
    out.line(".file " + std::to_string(rec.number) + " " + *q + (rec.value ? " value=" + std::to_string(rec.value) : ""));
    if (rec.reserved != std::array<std::uint8_t, 16>{}) notes += " kvt_list.kbn reserved bytes";
    if (body.stamp != FileStamp{} || body.reserved || !body.argument_tail.empty() || !body.line_tail.empty())
      notes += " " + body_file_name(rec.number) + " header or tails";
    printer.print(body, by_file[rec.number], structured);
    if (first)
      for (auto* l : stray) printer.label(*l, true, l->file);
    first = false;
  }
  std::string text = out.take();
  if (!notes.empty()) text += "; not reproduced by this text:" + notes + "\n";
  return text;
}

}  // namespace

std::string disassemble_game(const KvbinFiles& files, const DisassembleOptions& options) {
  // The structured form (if/while/loop...) is used when it assembles back
  // to the same files; otherwise every instruction is written as it is.
  std::string text = render_game(files, options, true);
  try {
    kvasm::AssembleOptions aopt;
    aopt.catalog = options.catalog;
    // The key is not passed in the options: a key other than the default stands in the text as a
    // .key directive, so the check uses the text alone.
    auto again = kvasm::game_files(kvasm::assemble({{"printed.kvs", text}}, aopt));
    bool same = true;
    for (const auto& [name, bytes] : again) {
      // Assembled names start with "kvbin/", the folder's names do not. Only files the assembler
      // produces are compared, and a difference in any of them, not just in a body, leads to the
      // flat form.
      auto it = files.find(name.substr(std::string("kvbin/").size()));
      if (it == files.end() || it->second != bytes) same = false;
    }
    if (same) return text;
  } catch (const std::exception&) {
  }
  return render_game(files, options, false);
}

// Chooses the listing by the lower-cased file name, not by the contents. The table files are
// dumped field by field for reading, not for assembling.
std::string describe_file(const std::string& name_in, const std::vector<std::uint8_t>& bytes,
                          const DisassembleOptions& options) {
  const catalog::Catalog& cat = options.catalog ? *options.catalog : catalog::builtin();
  std::string name = name_in;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  CollectingReporter rep;
  Out out;
  char buf[64];
  if (name == "kve.kbn") {
    auto f = need(read_message_file(bytes, rep), name, rep);
    out.line("; kve.kbn: " + std::to_string(f.entries.size()) + " messages");
    for (const auto& e : f.entries) out.line(std::to_string(e.number) + " " + kvasm::quote_text(e.text));
  } else if (name == "kvc.kbn") {
    auto f = need(read_command_catalog(bytes, rep), name, rep);
    out.line("; kvc.kbn: " + std::to_string(f.commands.size()) + " commands (name: argument/kind/check ...)");
    for (std::size_t i = 0; i < f.commands.size(); ++i) {
      std::string s = std::to_string(i) + " " + f.commands[i].name + ":";
      for (std::size_t a = 0; a < f.commands[i].arguments.size(); ++a) {
        const auto& arg = f.commands[i].arguments[a];
        s += " " + std::to_string(a) + ":" + arg.name + "/" + std::to_string(arg.kind) + "/" + std::to_string(arg.check);
      }
      out.line(s);
    }
    for (std::size_t i = 0; i < f.errno_texts.size(); ++i)
      out.line("errno " + std::to_string(i) + " " + kvasm::quote_text(f.errno_texts[i]));
    std::string km = "key map:";
    for (std::size_t i = 0; i < f.key_map.size(); ++i) km += " " + std::to_string(f.key_map[i]);
    out.line(km);
  } else if (name == "kvt.kbn") {
    auto f = need(read_script_info(bytes, rep), name, rep);
    out.line("highest variable " + std::to_string(f.highest_variable));
    out.line("count " + std::to_string(f.count));
  } else if (name == "kvt_list.kbn") {
    auto f = need(read_script_file_list(bytes, rep), name, rep);
    out.line("; kvt_list.kbn: " + std::to_string(f.records.size()) + " files (number name value)");
    for (const auto& r : f.records)
      out.line(std::to_string(r.number) + " " + kvasm::quote_text(r.name) + " " + std::to_string(r.value));
  } else if (name == "kvv.kbn") {
    auto f = need(read_variable_decls(bytes, rep), name, rep);
    out.line("; kvv.kbn: " + std::to_string(f.decls.size()) + " declarations (var type scope class file initial)");
    for (const auto& d : f.decls) {
      std::string init = d.type == kTypeInteger ? std::to_string(d.initial_integer)
                       : d.type == kTypeReal ? real_text(d.initial_real)
                                             : "tok{" + hex(d.initial_tokens) + "}";
      out.line(std::to_string(d.var) + " " + type_text(d.type, d.dims) + " scope=" + std::to_string(d.scope) +
               " class=" + std::to_string(d.var_class) + " file=" + std::to_string(d.file) + " " + init);
    }
  } else if (name == "kvl.kbn") {
    auto f = need(read_label_table(bytes, rep), name, rep);
    out.line("; kvl.kbn: " + std::to_string(f.labels.size()) + " labels (name hash ip file block loop)");
    for (const auto& l : f.labels) {
      // Four numbers of up to ten digits with their spaces and the hash take at most 53
      // characters, which fits buf.
      std::snprintf(buf, sizeof buf, " %08X %u %u %u %u", l.hash, l.ip, l.file, l.block_depth, l.loop_depth);
      out.line(kvasm::quote_text(l.name) + buf);
    }
    std::string starts = "bucket starts (where they change):";
    // Lists a bucket only where its start differs from the one before, so long runs of empty
    // buckets do not fill the line. Bucket 0 is the starting point and is not shown.
    for (std::size_t b = 1; b < f.bucket_start.size(); ++b)
      if (f.bucket_start[b] != f.bucket_start[b - 1]) starts += " " + std::to_string(b) + "=" + std::to_string(f.bucket_start[b]);
    out.line(starts);
  } else if (name == "kvcfg.kbn") {
    std::string notes;
    auto k = read_config(bytes, notes);
    if (!k) throw DisassembleError("kvcfg.kbn refused: truncated");
    out.line("screen " + std::to_string(k->screen_width) + " x " + std::to_string(k->screen_height));
    out.line("window visible " + std::to_string(k->window_visible) + ", frame " + std::to_string(k->window_frame) +
             ", resizable " + std::to_string(k->resizable));
    out.line("image extensions " + hex(k->image_extensions, true) + "; sound extensions " + hex(k->sound_extensions, true));
    out.line("frame thread " + std::to_string(k->frame_thread) + ", debug " + std::to_string(k->debug_mode) +
             ", sound " + std::to_string(k->sound_mode));
    out.line("loose files first: developing " + std::to_string(k->loose_first_developing) + ", packaged " +
             std::to_string(k->loose_first_packaged));
    out.line("title " + kvasm::quote_text(k->title));
  } else if (name.size() == 12 && name.rfind("kvt", 0) == 0 && name.substr(8) == ".kbn" &&
             std::all_of(name.begin() + 3, name.begin() + 8, [](unsigned char c) { return std::isdigit(c); })) {
    // Reached only for "kvt", five digits and ".kbn". kvt_list.kbn also has 12 characters but is
    // handled above and would fail the digit test.
    std::string key_text = options.key_text.empty() ? std::string(kDefaultScriptKeyText) : options.key_text;
    auto body = read_script_body(bytes, ScriptKey::from_text(key_text), name, rep);
    if (!body) throw DisassembleError(name + " refused: " + rep.text());
    out.line("; " + name + ": " + std::to_string(body->instructions.size()) + " instructions");
    std::vector<VariableDecl> decls;
    bool standard = true;
    // The variable declarations are optional here, and a refused file is passed over: its reports
    // go to a reporter that nobody reads, and the body is listed without declared names.
    if (!options.variables_file.empty()) {
      CollectingReporter ignore;
      if (auto kvv = read_variable_decls(options.variables_file, ignore)) {
        const auto& sys = kvasm::catalog_variables(cat);
        decls = std::move(kvv->decls);
        standard = decls.size() >= sys.size() && std::equal(sys.begin(), sys.end(), decls.begin());
        if (!standard) out.line(".nosysvars");
        // Needed only to print the names; the declarations are written as comments so that the
        // reader can match v-names to numbers and types.
        Names names(cat, decls, standard);
        for (std::size_t i = standard ? sys.size() : 0; i < decls.size(); ++i)
          out.line("; .var " + names.decl_name(standard ? i - sys.size() : i) + " " +
                   type_text(decls[i].type, decls[i].dims) + " num=" + std::to_string(decls[i].var));
      }
    }
    // Without declarations standard is still true from its start value, so it is switched off here
    // and system variables too are printed by number, such as $12.
    Names names(cat, decls, standard && !decls.empty());
    // Printed in structured form with no labels, and without the assembling check that
    // disassemble_game() makes.
    BodyPrinter(out, cat, names).print(*body, {}, true);
  } else {
    throw DisassembleError("not a compiled file name: " + name_in);
  }
  return out.take();
}

KvbinFiles read_kvbin_folder(const std::string& path) {
  std::filesystem::path dir(path);
  // Accepts the game folder as well as the kvbin folder itself.
  if (std::filesystem::is_directory(dir / "kvbin")) dir /= "kvbin";
  if (!std::filesystem::is_directory(dir)) throw DisassembleError(path + " is not a folder");
  KvbinFiles files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string n = e.path().filename().string();
    // Keys are lower case so that KVE.KBN on disk is found as kve.kbn. The extension is tested on
    // the name as stored, and files with another extension are skipped.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    if (e.path().extension() != ".kbn" && e.path().extension() != ".KBN") continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[n] = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

}  // namespace kivra::kvdis
