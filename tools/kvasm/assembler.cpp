#include "tools/kvasm/assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "base/cp932.h"
#include "base/default_keys.h"
#include "tools/catalog/command_ids.h"
#include "tools/kbn/expression_encoder.h"
#include "tools/kbn/kbn_writers.h"
#include "tools/kbn/label_builder.h"
#include "tools/kvasm/expression.h"
#include "tools/kvasm/lexer.h"

namespace kivra::kvasm {

using compiled::ArgumentRecord;
using compiled::Instruction;

namespace {

// The commands the keywords compile to.
constexpr std::uint8_t id(catalog::Command c) { return static_cast<std::uint8_t>(c); }
using C = catalog::Command;
constexpr std::uint8_t kCmdBranch = id(C::block_branch), kCmdJump = id(C::jump), kCmdCall = id(C::call),
                       kCmdHead = id(C::block_head), kCmdLeave = id(C::block_leave), kCmdBreak = id(C::block_break),
                       kCmdRepeat = id(C::block_repeat), kCmdEnd = id(C::block_end), kCmdAssign = id(C::assign),
                       kCmdLoop = id(C::loop_head), kCmdLoopBreak = id(C::loop_break),
                       kCmdLoopContinue = id(C::loop_continue), kCmdLoopEnd = id(C::loop_end),
                       kCmdReturn = id(C::return_), kCmdMessage = id(C::message), kCmdDimReal = id(C::dim_real),
                       kCmdDimInt = id(C::dim_int), kCmdDimText = id(C::dim_text);

// The position in this table is the op byte stored in an argument record, so the order is part of
// the format: '=' is 0, '+=' is 1 and '^=' is 8.
constexpr std::string_view kAssignOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};

int assign_op(const Token& t) {
  if (t.kind != TokenKind::kPunct) return -1;
  for (int i = 0; i < 9; ++i)
    if (t.text == kAssignOps[i]) return i;
  return -1;
}

std::vector<std::uint8_t> empty_text_tokens() { return kbn::text_expression(""); }

compiled::VariableDecl system_decl(const catalog::SystemVariable& v) {
  compiled::VariableDecl d;
  d.scope = compiled::kScopeGlobalKept;
  d.var = v.number;
  d.type = v.type;
  d.dims = v.dims;
  if (v.type == catalog::kTypeText) d.initial_tokens = empty_text_tokens();
  return d;
}

// Parses "{a,b,c}" right after a raw-escape keyword; returns the numbers.
std::vector<std::int64_t> brace_numbers(Lexer& lx) {
  lx.expect("{");
  std::vector<std::int64_t> out;
  // At least one number is needed: '{}' and '{1,}' both fail at the integer check. A minus sign is
  // a token of its own, so it is read ahead of the digits.
  for (;;) {
    bool neg = false;
    if (lx.peek().is("-")) {
      lx.next();
      neg = true;
    }
    Token t = lx.next();
    if (t.kind != TokenKind::kInteger) throw SyntaxError("expected a number");
    out.push_back(neg ? -t.integer : t.integer);
    Token sep = lx.next();
    if (sep.is("}")) return out;
    if (!sep.is(",")) throw SyntaxError("expected ',' or '}'");
  }
}

// Hex bytes up to the closing brace: "{42 01 00 05}" or "{42010005}".
std::vector<std::uint8_t> brace_hex(Lexer& lx) {
  lx.expect("{");
  // The digits are read from the raw line rather than as tokens, because 05 taken as a number
  // would lose its leading zero. The lexer is moved past the closing brace afterwards.
  std::size_t p = lx.pos();
  std::string_view line = lx.line();
  std::size_t close = line.find('}', p);
  if (close == std::string_view::npos) throw SyntaxError("missing '}'");
  std::string digits;
  for (char c : line.substr(p, close - p)) {
    if (c == ' ' || c == '\t') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw SyntaxError("bad hex digit");
    digits += c;
  }
  if (digits.size() % 2) throw SyntaxError("odd number of hex digits");
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  lx.seek(close + 1);
  return out;
}

// The brace must touch the word. That tells 'tok{...}' from a variable named tok that is followed
// by a blank.
bool next_is_brace(Lexer& lx, const Token& t) {
  return t.end < lx.line().size() && lx.line()[t.end] == '{';
}

// An open if, while or loop of the file being assembled. Jump targets are not known when the
// opening instruction is emitted, so the block remembers which argument records to fill in later.
struct Block {
  enum Kind { kIf, kWhile, kLoop } kind;
  std::optional<std::size_t> pending_next;  // argument record waiting for the next branch
  std::vector<std::size_t> end_patches;     // argument records waiting for the end
  bool has_else = false;
  int line = 0;
};

// One script file as the second pass builds it; finish moves body into the Game.
struct FileState {
  std::uint16_t number = 0;
  std::string name;  // CP932
  std::uint32_t value = 0;
  compiled::ScriptBody body;
  std::vector<Block> blocks;
  std::string source;  // where the file began, for errors found at the end
  int line = 0;
};

// An argument on its way into emit, which sets offset and length and appends bytes to the
// expression area unless raw is set.
struct Arg {
  ArgumentRecord rec;
  std::vector<std::uint8_t> bytes;
  bool raw = false;  // length and offset given as they are
};

class Assembler {
public:
  Assembler(const catalog::Catalog& cat, const AssembleOptions& opt) : cat_(cat), opt_(opt) {
    game_.config = default_config();
    game_.key_text = std::string(kDefaultScriptKeyText);
    // System variables are entered first, so .var can refuse their names and expressions can use
    // them from the start.
    for (const auto& v : cat_.variables) {
      names_[v.name] = {v.number, static_cast<ValueType>(v.type)};
      types_[v.number] = static_cast<ValueType>(v.type);
    }
    // The callbacks capture this, so an Assembler must not be copied or moved once built. A number
    // that no declaration covers counts as an integer.
    scope_.by_name = [this](std::string_view n) -> std::optional<VarInfo> {
      auto it = names_.find(std::string(n));
      if (it == names_.end()) return std::nullopt;
      return it->second;
    };
    scope_.type_of = [this](std::uint16_t n) {
      auto it = types_.find(n);
      return it == types_.end() ? ValueType::kInt : it->second;
    };
  }

  // Meant for a single call: the finished Game is moved out, while the collected names and
  // declarations stay behind.
  Game run(const std::vector<SourceFile>& sources) {
    // File numbering starts afresh in each pass so that the same directives get the same numbers;
    // names_, types_ and decls_ are kept, since the second pass depends on them.
    for (pass_ = 1; pass_ <= 2; ++pass_) {
      next_implicit_ = 0;
      used_numbers_.clear();
      for (const auto& src : sources) source(src);
    }
    finish();
    return std::move(game_);
  }

private:
  [[noreturn]] void fail(const std::string& what) { throw AssembleError(src_name_, line_no_, what); }

  void source(const SourceFile& src) {
    src_name_ = src.name;
    cur_ = nullptr;
    line_no_ = 0;
    std::istringstream in(src.text);
    for (std::string line; std::getline(in, line);) {
      ++line_no_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      try {
        Lexer lx(line);
        if (lx.at_end()) continue;
        statement(lx, line);
      } catch (const SyntaxError& e) {
        // A SyntaxError is turned into an AssembleError, which carries the source name and line.
        fail(e.what());
      }
    }
    line_no_ = std::max(line_no_, 1);
    // A source does not continue the file of the one before it: closing here makes the next source
    // start its own.
    close_file();
  }

  // ---- files -------------------------------------------------------------

  void begin_file(std::optional<std::int64_t> number, std::string name, std::uint32_t value) {
    // Closing first reports a block left open in the previous file, with that block's line.
    close_file();
    std::uint16_t n;
    if (number) {
      if (*number < 0 || *number > 65535) fail("file number must be 0-65535");
      n = static_cast<std::uint16_t>(*number);
    } else {
      while (used_numbers_.count(next_implicit_)) ++next_implicit_;
      // An implicit number is the lowest one from next_implicit_ up that is not used yet: after
      // '.file 0' a '.file -' gets 1.
      n = next_implicit_;
    }
    if (!used_numbers_.insert(n).second) fail("file number " + std::to_string(n) + " used twice");
    file_number_ = n;
    // The first pass only reserves the number, which file-scope variables need through
    // file_number_.
    if (pass_ == 1) return;
    FileState& f = files_[n];
    f.number = n;
    f.name = std::move(name);
    f.value = value;
    f.source = src_name_;
    f.line = std::max(line_no_, 1);
    // A std::map does not move its elements, so cur_ stays valid while more files are added.
    cur_ = &f;
    line_delta_ = 0;
  }

  void ensure_file() {
    // cur_ is set only in the second pass, so the first tracks an open file with have_file_
    // instead.
    if (pass_ == 2 && cur_) return;
    if (pass_ == 1 && have_file_) return;
    begin_file(std::nullopt, to_cp932(src_name_), 0);
    have_file_ = true;
  }

  void close_file() {
    if (cur_ && !cur_->blocks.empty()) {
      // The error is moved to the line where the innermost open block began, since the end of the
      // file says little about which block is unclosed.
      line_no_ = cur_->blocks.back().line;
      fail("block opened here is never closed with 'end'");
    }
    cur_ = nullptr;
    have_file_ = false;
  }

  // ---- statements ----------------------------------------------------------

  void statement(Lexer& lx, const std::string& line) {
    Token first = lx.peek();
    if (first.is(".")) {
      // "." followed directly by a name
      lx.next();
      Token name = lx.next();
      if (name.kind != TokenKind::kIdent || name.begin != first.end) fail("directive name expected");
      directive(name.text, lx);
      return;
    }
    if (pass_ == 1) {
      // Only directives matter in the first pass, but a file must exist
      // where code starts so that file numbers agree between passes.
      ensure_file();
      return;
    }
    ensure_file();
    (void)line;
    // Control words are tried first, so a variable or command with such a name cannot start a
    // statement. Assignments come next, because the first word is otherwise looked up as a
    // command.
    if (first.kind == TokenKind::kIdent && structured(first.text, lx)) return;
    if (looks_like_assignment(lx)) {
      assignment(lx);
      return;
    }
    instruction(lx);
    if (!lx.at_end()) fail("unexpected text after the instruction");
  }

  // Looks one token past a leading name and then restores the position: 'x += 1' and 'x[2] = 1'
  // are assignments, while 'name arg=1' is a command. The three signs tested first need no
  // lookahead.
  bool looks_like_assignment(Lexer& lx) {
    const Token& t = lx.peek();
    if (t.is("`") || t.is("@") || t.is("$")) return true;
    if (t.kind != TokenKind::kIdent) return false;
    std::size_t save = lx.pos();
    lx.next();
    const Token& n = lx.peek();
    bool yes = assign_op(n) >= 0 || n.is("[");
    lx.seek(save);
    return yes;
  }

  void expect_end(Lexer& lx) {
    if (!lx.at_end()) fail("unexpected text after the statement");
  }

  // ---- directives ----------------------------------------------------------

  std::map<std::string, Token> keywords(Lexer& lx, std::initializer_list<std::string_view> allowed) {
    // A repeated name keeps its last value. Words are allowed as values here, as in scope=file, so
    // each caller checks the kind it needs.
    std::map<std::string, Token> out;
    while (!lx.at_end()) {
      Token k = lx.next();
      if (k.kind != TokenKind::kIdent) fail("expected name=value");
      if (std::find(allowed.begin(), allowed.end(), k.text) == allowed.end()) fail("unknown setting '" + k.text + "'");
      lx.expect("=");
      bool neg = false;
      if (lx.peek().is("-")) {
        lx.next();
        neg = true;
      }
      Token v = lx.next();
      if (v.kind != TokenKind::kInteger && v.kind != TokenKind::kText && v.kind != TokenKind::kIdent)
        fail("bad value for '" + k.text + "'");
      if (neg) {
        if (v.kind != TokenKind::kInteger) fail("bad value for '" + k.text + "'");
        v.integer = -v.integer;
      }
      out[k.text] = v;
    }
    return out;
  }

  std::int64_t number_of(const Token& t, const std::string& what) {
    if (t.kind != TokenKind::kInteger) fail(what + " must be a number");
    return t.integer;
  }

  void directive(const std::string& name, Lexer& lx) {
    if (name == "var") return var_directive(lx);
    if (name == "nosysvars") {
      if (pass_ == 1) no_sysvars_ = true;
      return expect_end(lx);
    }
    if (name == "file") {
      Token n = lx.next();
      std::optional<std::int64_t> number;
      if (n.kind == TokenKind::kInteger) number = n.integer;
      else if (!n.is("-")) fail(".file needs a file number");
      Token nm = lx.next();
      if (nm.kind != TokenKind::kText) fail(".file needs a quoted name");
      auto kw = keywords(lx, {"value"});
      std::uint32_t value = kw.count("value") ? static_cast<std::uint32_t>(number_of(kw["value"], "value")) : 0;
      begin_file(number, nm.text, value);
      have_file_ = true;
      return;
    }
    if (name == "label" || name == "line" || name == "bytes" || name == "word") ensure_file();
    if (pass_ == 1) return;
    if (name == "label") return label_directive(lx);
    if (name == "line") {
      Token n = lx.next();
      expect_end(lx);
      ensure_file();
      line_delta_ = number_of(n, "line") - (line_no_ + 1);
      return;
    }
    if (name == "word") {
      Token n = lx.next();
      expect_end(lx);
      std::int64_t w = number_of(n, "word");
      if (w < 0 || w > 65535) fail("word must be 0-65535");
      next_word_ = static_cast<std::uint16_t>(w);
      return;
    }
    if (name == "bytes") {
      ensure_file();
      auto& ex = cur_->body.expressions;
      // Read as plain words, not tokens: "0E" or "1E" would scan as the
      // start of a number with an exponent.
      const std::string_view line = lx.line();
      std::size_t at = lx.pos();
      const std::size_t end = std::min(line.find(';', at), line.size());
      while (at < end) {
        while (at < end && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
        std::size_t word_end = at;
        while (word_end < end && !std::isspace(static_cast<unsigned char>(line[word_end]))) ++word_end;
        const std::string_view digits = line.substr(at, word_end - at);
        at = word_end;
        if (digits.empty()) break;
        if (digits.size() % 2) fail(".bytes takes hex bytes (pairs of digits)");
        for (std::size_t i = 0; i < digits.size(); i += 2) {
          if (!std::isxdigit(static_cast<unsigned char>(digits[i])) || !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
            fail(".bytes takes hex bytes (pairs of digits)");
          ex.push_back(static_cast<std::uint8_t>(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16)));
        }
      }
      lx.seek(line.size());
      return;
    }
    if (name == "message") {
      Token n = lx.next();
      Token t = lx.next();
      expect_end(lx);
      if (t.kind != TokenKind::kText) fail(".message needs a quoted text");
      std::int64_t num = number_of(n, "message number");
      auto it = std::find_if(messages_.begin(), messages_.end(), [&](auto& m) { return m.number == num; });
      if (it != messages_.end()) it->text = t.text;
      else messages_.push_back({static_cast<std::uint32_t>(num), t.text});
      return;
    }
    if (name == "messages") {
      Token t = lx.next();
      expect_end(lx);
      if (!t.is_ident("none")) fail(".messages takes 'none'");
      if (!messages_.empty()) fail(".messages none must come before any .message");
      no_catalog_messages_ = true;
      return;
    }
    if (name == "key") {
      Token t = lx.next();
      expect_end(lx);
      if (t.kind != TokenKind::kText) fail(".key needs a quoted text");
      game_.key_text = t.text;
      return;
    }
    if (name == "kvt") {
      auto kw = keywords(lx, {"highest", "count"});
      if (kw.count("highest")) highest_ = static_cast<std::uint32_t>(number_of(kw["highest"], "highest"));
      if (kw.count("count")) kvt_count_ = static_cast<std::uint32_t>(number_of(kw["count"], "count"));
      return;
    }
    if (name == "config") return config_directive(lx);
    fail("unknown directive ." + name);
  }

  void config_directive(Lexer& lx) {
    auto kw = keywords(lx, {"width", "height", "visible", "debug", "sound", "resizable", "frame", "frame_thread",
                            "loose_developing", "loose_packaged", "title"});
    auto& c = game_.config;
    // A field that is not named keeps what an earlier .config or default_config gave it, so
    // settings can be spread over several directives.
    auto num = [&](const char* k, std::uint32_t& field) {
      if (kw.count(k)) field = static_cast<std::uint32_t>(number_of(kw[k], k));
    };
    num("width", c.screen_width);
    num("height", c.screen_height);
    num("visible", c.window_visible);
    num("debug", c.debug_mode);
    num("sound", c.sound_mode);
    num("resizable", c.resizable);
    num("frame", c.window_frame);
    num("frame_thread", c.frame_thread);
    num("loose_developing", c.loose_first_developing);
    num("loose_packaged", c.loose_first_packaged);
    if (kw.count("title")) {
      if (kw["title"].kind != TokenKind::kText) fail("title must be a quoted text");
      c.title = kw["title"].text;
    }
  }

  void var_directive(Lexer& lx) {
    Token name = lx.next();
    if (name.kind != TokenKind::kIdent) fail(".var needs a variable name");
    Token type = lx.next();
    compiled::VariableDecl d;
    if (type.is_ident("int")) d.type = compiled::kTypeInteger;
    else if (type.is_ident("real")) d.type = compiled::kTypeReal;
    else if (type.is_ident("text")) d.type = compiled::kTypeText;
    else fail(".var type must be int, real or text");
    if (lx.peek().is("[")) {
      lx.next();
      for (;;) {
        Token n = lx.next();
        if (n.kind != TokenKind::kInteger || n.integer < 0 || n.integer > 0xFFFFFFFFll) fail("bad dimension");
        d.dims.push_back(static_cast<std::uint32_t>(n.integer));
        Token sep = lx.next();
        if (sep.is("]")) break;
        if (!sep.is(",")) fail("expected ',' or ']' in dimensions");
      }
      if (d.dims.size() > compiled::kMaxDimensions) fail("at most 8 dimensions");
    }
    std::optional<Expr> init;
    std::optional<std::vector<std::uint8_t>> raw_init;
    if (lx.peek().is("=")) {
      lx.next();
      if (lx.peek().is_ident("tok") && next_is_brace(lx, lx.peek())) {
        lx.next();
        raw_init = brace_hex(lx);
        if (d.type != compiled::kTypeText) fail("tok{} initial values are for text variables");
      } else if (pass_ == 2) {
        init = parse_expression(lx, scope_);
      } else {
        while (!lx.at_end() && !(lx.peek().kind == TokenKind::kIdent && is_var_option(lx))) lx.next();
      }
    }
    auto kw = keywords(lx, {"scope", "class", "num", "file"});
    d.scope = compiled::kScopeGlobal;
    if (kw.count("scope")) {
      const Token& s = kw["scope"];
      if (s.is_ident("global")) d.scope = compiled::kScopeGlobal;
      else if (s.is_ident("file")) d.scope = compiled::kScopeFile;
      else if (s.is_ident("keep")) d.scope = compiled::kScopeGlobalKept;
      else if (s.kind == TokenKind::kInteger && s.integer >= 0 && s.integer <= 255) d.scope = static_cast<std::uint8_t>(s.integer);
      else fail("scope must be global, file or keep");
    }
    if (kw.count("class")) d.var_class = static_cast<std::uint8_t>(number_of(kw["class"], "class"));
    if (kw.count("file")) d.file = static_cast<std::uint16_t>(number_of(kw["file"], "file"));
    else if (d.scope == compiled::kScopeFile) {
      if (!have_file_ && !cur_) fail("a file-scope variable needs a .file first (or file=)");
      d.file = file_number_;
    }
    if (pass_ == 1) {
      std::int64_t num = kw.count("num") ? number_of(kw["num"], "num") : next_var_;
      if (num < 0 || num > 65535) fail("variable number must be 0-65535");
      if (user_names_.count(name.text)) fail("variable '" + name.text + "' declared twice");
      if (names_.count(name.text)) fail("'" + name.text + "' is the name of a system variable");
      d.var = static_cast<std::uint16_t>(num);
      for (const auto& [other, other_name] : user_numbers_[num])
        if (!may_share_variable_number(other, d))
          fail("variable number " + std::to_string(num) + " of '" + name.text + "' is already taken by '" +
               other_name + "'");
      user_numbers_[num].emplace_back(d, name.text);
      user_names_.insert(name.text);
      if (!kw.count("num")) ++next_var_;
      else next_var_ = std::max<std::int64_t>(next_var_, num + 1);
      names_[name.text] = {d.var, static_cast<ValueType>(d.type)};
      types_[d.var] = static_cast<ValueType>(d.type);
      decls_.push_back(d);
      return;
    }
    // Second pass: the initial value (variables of every file are known).
    compiled::VariableDecl& stored = decls_.at(decl_cursor_++);
    if (d.type == compiled::kTypeText) {
      stored.initial_tokens = raw_init ? *raw_init : init ? encode(*init, Expect::kText).bytes : empty_text_tokens();
    } else if (init) {
      const Expr& e = *init;
      if (e.kind == Expr::kInt) {
        stored.initial_integer = e.integer;
        stored.initial_real = static_cast<double>(e.integer);
      } else if (e.kind == Expr::kReal && d.type == compiled::kTypeReal) {
        stored.initial_real = e.real;
      } else {
        fail("the initial value of a number variable must be a number literal");
      }
      if (d.type == compiled::kTypeInteger) stored.initial_real = 0.0;
      else stored.initial_integer = 0;
    }
  }

  // A bare name is not enough: a variable called num inside the skipped expression must not end
  // it, so a following '=' is required.
  bool is_var_option(Lexer& lx) {
    const Token& t = lx.peek();
    if (!(t.is_ident("scope") || t.is_ident("class") || t.is_ident("num") || t.is_ident("file"))) return false;
    std::size_t save = lx.pos();
    lx.next();
    bool yes = lx.peek().is("=");
    lx.seek(save);
    return yes;
  }

  std::string label_name(Lexer& lx) {
    Token t = lx.next();
    if (t.kind == TokenKind::kIdent) return to_cp932(t.text);
    if (t.kind == TokenKind::kText) return t.text;
    fail("label name expected");
  }

  void label_directive(Lexer& lx) {
    ensure_file();
    compiled::LabelRecord r;
    r.name = label_name(lx);
    // The label table stores the length of a name in one byte.
    if (r.name.empty() || r.name.size() > 255) fail("a label name has 1 to 255 bytes");
    // Names are unique across the whole game, not just within a file.
    if (!label_names_.insert(r.name).second) fail("label '" + cp932::to_utf8_lossy(r.name) + "' defined twice");
    auto kw = keywords(lx, {"block", "loop", "ip", "file"});
    // The label points at the next instruction to be emitted, so one at the end of a file has an
    // ip equal to the instruction count.
    r.ip = static_cast<std::uint32_t>(cur_->body.instructions.size());
    r.file = cur_->number;
    int blocks = 0, loops = 0;
    // Loops are counted apart from if and while: a label in an if inside a loop has block depth 1
    // and loop depth 1. The settings below replace these values.
    for (const auto& b : cur_->blocks) (b.kind == Block::kLoop ? loops : blocks)++;
    r.block_depth = static_cast<std::uint8_t>(blocks);
    r.loop_depth = static_cast<std::uint8_t>(loops);
    if (kw.count("block")) r.block_depth = static_cast<std::uint8_t>(number_of(kw["block"], "block"));
    if (kw.count("loop")) r.loop_depth = static_cast<std::uint8_t>(number_of(kw["loop"], "loop"));
    if (kw.count("ip")) r.ip = static_cast<std::uint32_t>(number_of(kw["ip"], "ip"));
    if (kw.count("file")) r.file = static_cast<std::uint16_t>(number_of(kw["file"], "file"));
    labels_.push_back(r);
  }

  // ---- emitting ----------------------------------------------------------

  std::size_t emit(std::uint8_t command, std::vector<Arg> args, std::optional<std::uint16_t> word = std::nullopt) {
    if (args.size() > 255) fail("more than 255 arguments");
    auto& body = cur_->body;
    Instruction ins;
    ins.command = command;
    ins.argc = static_cast<std::uint8_t>(args.size());
    std::vector<ArgumentRecord> recs;
    for (const auto& a : args) recs.push_back(a.rec);
    // A .word directive wins over the word parameter, which wins over the computed word. It serves
    // one instruction, hence the reset.
    ins.word = next_word_ ? *next_word_ : word ? *word : instruction_word(command, recs);
    next_word_.reset();
    for (auto& a : args) {
      // With 10 bytes already in the expression area, an argument of 4 bytes gets offset 10 and
      // length 4. Raw arguments keep the numbers they came with and add no bytes.
      if (!a.raw) {
        a.rec.offset = static_cast<std::uint32_t>(body.expressions.size());
        a.rec.length = static_cast<std::uint32_t>(a.bytes.size());
        body.expressions.insert(body.expressions.end(), a.bytes.begin(), a.bytes.end());
      }
      body.arguments.push_back(a.rec);
    }
    body.instructions.push_back(ins);
    std::int64_t line = line_no_ + line_delta_;
    // One line entry for each instruction keeps the two lists in step.
    body.lines.push_back(static_cast<std::uint32_t>(line));
    return body.instructions.size() - 1;
  }

  Arg expr_arg(std::uint8_t number, const Expr& e, Expect expect, std::uint8_t op = 0) {
    Encoded enc = encode(e, expect);
    Arg a;
    a.rec.number = number;
    a.rec.type = enc.type;
    a.rec.op = op;
    a.bytes = std::move(enc.bytes);
    return a;
  }

  // A placeholder for a jump target. It is raw so that emit leaves its length alone; patch later
  // stores the instruction index in that field.
  Arg target_arg(std::uint8_t number) {
    Arg a;
    a.rec.number = number;
    a.rec.type = 1;
    a.raw = true;
    return a;
  }

  Arg label_arg(const std::string& cp932_name) {
    Expr e;
    e.kind = Expr::kText;
    e.text = cp932_name;
    return expr_arg(0, e, Expect::kText);
  }

  // Index of argument record k of instruction i in the body.
  std::size_t record_of(std::size_t k) const {
    // Valid only right after emit, since it counts back from the last instruction: with 10 records
    // in the body, 3 of them its own, k = 2 gives 10 - 3 + 2 = 9.
    return cur_->body.arguments.size() - cur_->body.instructions.back().argc + k;
  }
  void patch(std::size_t record, std::size_t target) {
    cur_->body.arguments.at(record).length = static_cast<std::uint32_t>(target);
  }

  Expr condition(Lexer& lx) {
    if (lx.at_end()) fail("condition expected");
    Expr e = parse_expression(lx, scope_);
    expect_end(lx);
    return e;
  }

  bool structured(const std::string& word, Lexer& lx) {
    auto& blocks = cur_->blocks;
    if (word == "if" || word == "while") {
      lx.next();
      Expr c = condition(lx);
      emit(kCmdHead, {expr_arg(0, c, Expect::kInt), target_arg(1), target_arg(2)});
      Block b{word == "if" ? Block::kIf : Block::kWhile, std::nullopt, {record_of(2)}, false, line_no_};
      if (b.kind == Block::kIf) b.pending_next = record_of(1);
      blocks.push_back(b);
      check_depth();
      return true;
    }
    if (word == "elif" || word == "else") {
      lx.next();
      if (blocks.empty() || blocks.back().kind != Block::kIf) fail("'" + word + "' without 'if'");
      if (blocks.back().has_else) fail("'" + word + "' after 'else'");
      std::optional<Expr> c;
      if (word == "elif") c = condition(lx);
      else expect_end(lx);
      emit(kCmdLeave, {});
      std::size_t at = c ? emit(kCmdBranch, {expr_arg(0, *c, Expect::kInt), target_arg(1)}) : emit(kCmdBranch, {});
      Block& b = blocks.back();
      if (b.pending_next) patch(*b.pending_next, at);
      b.pending_next.reset();
      if (c) b.pending_next = record_of(1);
      else b.has_else = true;
      return true;
    }
    if (word == "end") {
      lx.next();
      expect_end(lx);
      if (blocks.empty()) fail("'end' without an open block");
      Block b = blocks.back();
      blocks.pop_back();
      std::size_t at;
      if (b.kind == Block::kLoop) {
        at = emit(kCmdLoopEnd, {});
      } else {
        if (b.kind == Block::kWhile) emit(kCmdRepeat, {});
        at = emit(kCmdEnd, {});
      }
      for (auto r : b.end_patches) patch(r, at);
      return true;
    }
    if (word == "loop") {
      lx.next();
      Expr count;
      if (lx.at_end()) count.integer = -1;
      else count = condition(lx);
      emit(kCmdLoop, {expr_arg(0, count, Expect::kInt), target_arg(1)});
      blocks.push_back(Block{Block::kLoop, std::nullopt, {record_of(1)}, false, line_no_});
      check_depth();
      return true;
    }
    if (word == "break" || word == "continue") {
      lx.next();
      expect_end(lx);
      int levels = 0;
      for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        if (it->kind == Block::kLoop) {
          emit(word == "break" ? kCmdLoopBreak : kCmdLoopContinue, {});
          return true;
        }
        ++levels;
        if (it->kind == Block::kWhile) {
          std::vector<Arg> args;
          if (levels != 1) {
            Expr n;
            n.integer = levels;
            args.push_back(expr_arg(0, n, Expect::kInt));
          }
          emit(word == "break" ? kCmdBreak : kCmdRepeat, std::move(args));
          return true;
        }
      }
      fail("'" + word + "' outside 'while' and 'loop'");
    }
    if (word == "goto") {
      lx.next();
      std::vector<Arg> args{label_value(lx, kCmdJump)};
      expect_end(lx);
      emit(kCmdJump, std::move(args));
      return true;
    }
    if (word == "call" || word == "return") {
      lx.next();
      bool call = word == "call";
      std::vector<Arg> args;
      if (call) args.push_back(label_value(lx, kCmdCall));
      int counts[3] = {0, 0, 0};
      bool first = true;
      while (!lx.at_end()) {
        if (!first || (call && lx.peek().is(","))) lx.expect(",");
        first = false;
        Expr e = parse_expression(lx, scope_);
        ValueType t = type_of(e);
        int group = t == ValueType::kInt ? 0 : t == ValueType::kReal ? 1 : 2;
        if (++counts[group] > 16) fail("at most 16 parameters of each type");
        int number = (call ? 1 : 0) + group * 16 + counts[group] - 1;
        args.push_back(expr_arg(static_cast<std::uint8_t>(number), e,
                                group == 0 ? Expect::kInt : group == 1 ? Expect::kReal : Expect::kText));
      }
      emit(call ? kCmdCall : kCmdReturn, std::move(args));
      return true;
    }
    return false;
  }

  void check_depth() {
    int blocks = 0, loops = 0;
    for (const auto& b : cur_->blocks) (b.kind == Block::kLoop ? loops : blocks)++;
    if (blocks > compiled::kMaxLabelDepth || loops > compiled::kMaxLabelDepth) fail("more than 63 nested blocks");
  }

  // A label given to goto or call: a name, a quoted text, or (expression).
  // Only a written-out name is checked against the defined labels; a
  // computed one is known only when the engine evaluates it.
  Arg label_value(Lexer& lx, std::uint8_t command) {
    const Token& t = lx.peek();
    if (t.is("(")) {
      lx.next();
      Expr e = parse_expression(lx, scope_);
      lx.expect(")");
      return expr_arg(0, e, Expect::kText);
    }
    std::string name = label_name(lx);
    note_label_use(command, name);
    return label_arg(name);
  }

  void note_label_use(std::uint8_t command, const std::string& cp932_name) {
    label_uses_.push_back({command, cp932_name, src_name_, line_no_});
  }

  // Labels are gathered from every source, so a use may come before its
  // definition or lie in another file.
  void warn_undefined_labels() {
    for (const LabelUse& u : label_uses_) {
      if (label_names_.count(u.name)) continue;
      game_.warnings.push_back({u.file, u.line,
                                std::string(u.command == kCmdCall ? "call" : "jump") + " to undefined label '" +
                                    cp932::to_utf8_lossy(u.name) + "'"});
    }
  }

  void assignment(Lexer& lx) {
    Expr target = parse_expression_target(lx);
    int op = assign_op(lx.next());
    if (op < 0) fail("assignment operator expected");
    if (lx.at_end()) fail("value expected");
    Expr value = parse_expression(lx, scope_);
    expect_end(lx);
    std::vector<Arg> args{expr_arg(0, target, Expect::kTarget, static_cast<std::uint8_t>(op)),
                          expr_arg(1, value, expect_for(target))};
    emit(kCmdAssign, std::move(args));
  }

  Expr parse_expression_target(Lexer& lx) {
    // A target is a variable term: parse only the primary, not a sum.
    Expr e = parse_expression(lx, scope_);
    // An expression of another kind, such as a sum or a literal on the left side, is refused here.
    if (e.kind != Expr::kVar && e.kind != Expr::kIndex && e.kind != Expr::kWhole) fail("a variable must be assigned");
    return e;
  }

  Expect expect_for(const Expr& target) {
    // For a target used through a reference the type is not settled here, so the value is not tied
    // to one.
    if (target.prefix) return Expect::kAny;
    switch (target.var_type) {
      case ValueType::kInt: return Expect::kInt;
      case ValueType::kReal: return Expect::kReal;
      case ValueType::kText: return Expect::kText;
    }
    return Expect::kAny;
  }

  void instruction(Lexer& lx) {
    Token t = lx.next();
    int command;
    if (t.is("#")) {
      Token n = lx.next();
      if (n.kind != TokenKind::kInteger || n.integer < 0 || n.integer > 255) fail("command number 0-255 expected");
      command = static_cast<int>(n.integer);
    } else if (t.kind == TokenKind::kIdent) {
      command = cat_.command_number(t.text);
      if (command < 0 && names_.count(t.text)) fail("assignment operator expected after variable '" + t.text + "'");
      if (command < 0) fail("unknown command '" + t.text + "'");
    } else {
      fail("command expected");
    }
    const catalog::CommandSpec* spec =
        command < static_cast<int>(cat_.commands.size()) ? &cat_.commands[command] : nullptr;
    std::vector<Arg> args;
    std::optional<ValueType> target_type;
    while (!lx.at_end()) {
      Token a = lx.next();
      int number;
      if (a.is_ident("arg") && next_is_brace(lx, a)) {
        auto f = brace_numbers(lx);
        if (f.size() != 3 && f.size() != 5 && f.size() != 6) fail("arg{} takes 3, 5 or 6 numbers");
        Arg r;
        r.rec.number = static_cast<std::uint8_t>(f[0]);
        r.rec.type = static_cast<std::uint8_t>(f[1]);
        r.rec.op = static_cast<std::uint8_t>(f[2]);
        if (f.size() >= 5) {
          r.raw = true;
          r.rec.length = static_cast<std::uint32_t>(f[3]);
          r.rec.offset = static_cast<std::uint32_t>(f[4]);
          if (f.size() == 6) r.rec.reserved = static_cast<std::uint8_t>(f[5]);
          args.push_back(r);
          continue;
        }
        lx.expect("=");
        r.bytes = value_bytes(lx, command, r.rec.number, spec, target_type, nullptr);
        args.push_back(r);
        continue;
      }
      if (a.is("#")) {
        Token n = lx.next();
        if (n.kind != TokenKind::kInteger || n.integer < 0 || n.integer > 255) fail("argument number 0-255 expected");
        number = static_cast<int>(n.integer);
      } else if (a.kind == TokenKind::kIdent) {
        number = cat_.argument_number(command, a.text);
        if (number < 0) fail("command '" + (spec ? spec->name : "#" + std::to_string(command)) + "' has no argument '" + a.text + "'");
      } else {
        fail("argument name expected");
      }
      int op = assign_op(lx.next());
      if (op < 0) fail("'=' or an assignment operator expected after the argument name");
      Arg r;
      r.rec.number = static_cast<std::uint8_t>(number);
      r.rec.op = static_cast<std::uint8_t>(op);
      std::uint8_t type = 1;
      std::optional<std::string> literal;
      r.bytes = value_bytes(lx, command, r.rec.number, spec, target_type, &type, &literal);
      r.rec.type = type;
      if (literal && number == 0 && (command == kCmdJump || command == kCmdCall))
        note_label_use(static_cast<std::uint8_t>(command), *literal);
      args.push_back(r);
    }
    emit(static_cast<std::uint8_t>(command), std::move(args));
  }

  Expect expect_of(int command, int number, const catalog::CommandSpec*, std::optional<ValueType> target_type) {
    std::optional<int> t;
    if (target_type) t = static_cast<int>(*target_type);
    return argument_expect(cat_, command, number, t);
  }

  // The expression bytes of one argument value (and its type byte; and, when
  // the value is a plain text literal, that text).
  std::vector<std::uint8_t> value_bytes(Lexer& lx, int command, int number, const catalog::CommandSpec* spec,
                                        std::optional<ValueType>& target_type, std::uint8_t* type,
                                        std::optional<std::string>* literal = nullptr) {
    Expect expect = expect_of(command, number, spec, target_type);
    const Token& t = lx.peek();
    if (t.is_ident("tok") && next_is_brace(lx, t)) {
      lx.next();
      if (type) *type = default_type(expect);
      return brace_hex(lx);
    }
    if (command == kCmdMessage && number == catalog::args::message::text) {
      // The message text is stored as it is, not as tokens.
      Token s = lx.next();
      if (s.kind != TokenKind::kText) fail("the message text must be a quoted text");
      if (type) *type = 3;
      return std::vector<std::uint8_t>(s.text.begin(), s.text.end());
    }
    Expr e = parse_expression(lx, scope_);
    if (number == catalog::args::assign::target && (command == kCmdAssign)) {
      if (!e.prefix && (e.kind == Expr::kVar || e.kind == Expr::kIndex || e.kind == Expr::kWhole)) target_type = e.var_type;
    }
    if (literal && e.kind == Expr::kText) *literal = e.text;
    Encoded enc = encode(e, expect);
    if (type) *type = enc.type;
    return std::move(enc.bytes);
  }

  // ---- output ------------------------------------------------------------

  void finish() {
    const auto& cat = cat_;
    game_.commands = catalog_commands(cat);
    if (!no_catalog_messages_) {
      auto base = catalog_messages(cat);
      for (const auto& m : messages_) {
        auto it = std::find_if(base.entries.begin(), base.entries.end(), [&](auto& e) { return e.number == m.number; });
        if (it != base.entries.end()) it->text = m.text;
        else base.entries.push_back(m);
      }
      game_.messages = base;
    } else {
      game_.messages.entries = messages_;
    }
    if (!no_sysvars_) game_.variables.decls = catalog_variables(cat);
    std::uint32_t highest = no_sysvars_ ? 0 : catalog::kSystemVariables - 1;
    for (const auto& d : decls_) {
      game_.variables.decls.push_back(d);
      highest = std::max<std::uint32_t>(highest, d.var);
    }
    if (game_.variables.decls.size() > 65535) throw AssembleError(src_name_, 1, "more than 65535 variables");
    game_.info.highest_variable = highest_ ? *highest_ : highest;
    game_.info.count = kvt_count_ ? *kvt_count_ : static_cast<std::uint32_t>(labels_.size());
    std::uint32_t count = static_cast<std::uint32_t>(files_.size());
    for (auto& [n, f] : files_) {
      if (n >= count)
        throw AssembleError(f.source, f.line, "file numbers must run from 0 without gaps (file " + std::to_string(n) + ")");
      compiled::ScriptFileRecord rec;
      rec.number = n;
      rec.name = f.name;
      rec.value = f.value;
      game_.files.records.push_back(rec);
      f.body.index_arguments();
      game_.bodies[n] = std::move(f.body);
    }
    game_.labels = kbn::make_label_table(labels_);
    for (const auto& [name, info] : names_) game_.variable_numbers[name] = info.number;
    warn_undefined_labels();
    if (opt_.key_text) game_.key_text = *opt_.key_text;
  }

  const catalog::Catalog& cat_;
  const AssembleOptions& opt_;
  Game game_;
  VarScope scope_;
  std::map<std::string, VarInfo> names_;
  std::set<std::string> user_names_;
  std::map<std::int64_t, std::vector<std::pair<compiled::VariableDecl, std::string>>> user_numbers_;
  std::map<std::uint16_t, ValueType> types_;
  std::vector<compiled::VariableDecl> decls_;
  std::size_t decl_cursor_ = 0;
  std::int64_t next_var_ = catalog::kSystemVariables;
  bool no_sysvars_ = false;
  bool no_catalog_messages_ = false;
  std::vector<compiled::MessageEntry> messages_;
  std::optional<std::uint32_t> highest_, kvt_count_;

  std::map<std::uint16_t, FileState> files_;
  FileState* cur_ = nullptr;
  bool have_file_ = false;
  std::uint16_t file_number_ = 0;
  std::uint16_t next_implicit_ = 0;
  std::set<std::uint16_t> used_numbers_;
  std::int64_t line_delta_ = 0;
  std::optional<std::uint16_t> next_word_;
  std::vector<compiled::LabelRecord> labels_;
  std::set<std::string> label_names_;
  struct LabelUse {
    std::uint8_t command;
    std::string name;  // Shift-JIS, as stored
    std::string file;
    int line;
  };
  std::vector<LabelUse> label_uses_;

  int pass_ = 1;
  std::string src_name_;
  int line_no_ = 0;
};

}  // namespace

std::uint16_t instruction_word(std::uint8_t command, std::span<const ArgumentRecord> args) {
  if (command != kCmdCall && command != kCmdReturn) return 0;
  namespace call = catalog::args::call;
  namespace ret = catalog::args::return_;
  // Both list 16 integers, 16 reals and 16 texts, in that order.
  static_assert(call::r1 - call::i1 == 16 && call::t1 - call::i1 == 32);
  static_assert(ret::r1 - ret::i1 == 16 && ret::t1 - ret::i1 == 32);
  int base = command == kCmdCall ? call::i1 : ret::i1;
  unsigned i = 0, r = 0, t = 0;
  for (const auto& a : args) {
    if (command == kCmdCall && a.number == call::label) continue;
    int n = a.number - base;
    if (n >= 0 && n < 16) i = std::max(i, unsigned(n + 1));
    else if (n >= 16 && n < 32) r = std::max(r, unsigned(n - 15));
    else if (n >= 32 && n < 48) t = std::max(t, unsigned(n - 31));
  }
  return static_cast<std::uint16_t>(((r >> 2) & 7) | i << 3 | t << 9 | (r & 3) << 14);
}

Expect argument_expect(const catalog::Catalog& cat, int command, int number, std::optional<int> target_type) {
  if (command == kCmdAssign || command == kCmdDimInt || command == kCmdDimReal || command == kCmdDimText) {
    namespace let = catalog::args::assign;
    static_assert(let::target == catalog::args::dim_int::var && let::value == catalog::args::dim_int::value);
    if (number == let::target) return Expect::kTarget;
    if (number == let::value) {
      if (command == kCmdDimInt) return Expect::kInt;
      if (command == kCmdDimReal) return Expect::kReal;
      if (command == kCmdDimText) return Expect::kText;
      if (target_type) return *target_type == 1 ? Expect::kInt : *target_type == 2 ? Expect::kReal : Expect::kText;
      return Expect::kAny;
    }
  }
  if (command < 0 || command >= static_cast<int>(cat.commands.size())) return Expect::kInt;
  const auto& spec = cat.commands[command];
  if (number >= static_cast<int>(spec.args.size())) return Expect::kInt;
  const auto& a = spec.args[number];
  if (a.kind == catalog::kKindText) return Expect::kText;
  if (a.kind == catalog::kKindRaw) return Expect::kAny;
  return a.real ? Expect::kReal : Expect::kInt;
}

namespace {

// The catalogue's files are the same for every game: build them once per
// catalogue.
struct CatalogFiles {
  compiled::CommandCatalog commands;
  compiled::MessageFile messages;
  std::vector<compiled::VariableDecl> variables;
};

// Keyed by the catalogue's address, so a catalogue must stay in place and unchanged after its
// first use. An entry is filled under the lock and not altered or erased later, which keeps the
// returned reference usable after the lock is released.
const CatalogFiles& catalog_files(const catalog::Catalog& cat) {
  static std::mutex lock;
  static std::map<const catalog::Catalog*, std::unique_ptr<CatalogFiles>> cache;
  std::lock_guard<std::mutex> hold(lock);
  auto& slot = cache[&cat];
  if (!slot) {
    slot = std::make_unique<CatalogFiles>();
    for (const auto& c : cat.commands) {
      compiled::CommandRecord r;
      r.name = c.name;
      for (const auto& a : c.args) r.arguments.push_back({a.name, a.kind, a.check});
      slot->commands.commands.push_back(r);
    }
    for (std::size_t i = 0; i < compiled::kErrnoTextCount; ++i) slot->commands.errno_texts[i] = cat.errno_texts.at(i);
    slot->commands.key_map = cat.key_map;
    for (const auto& m : cat.messages) slot->messages.entries.push_back({m.number, cp932::from_utf8_lossy(m.text)});
    for (const auto& v : cat.variables) slot->variables.push_back(system_decl(v));
  }
  return *slot;
}

}  // namespace

const compiled::CommandCatalog& catalog_commands(const catalog::Catalog& cat) { return catalog_files(cat).commands; }
const compiled::MessageFile& catalog_messages(const catalog::Catalog& cat) { return catalog_files(cat).messages; }
const std::vector<compiled::VariableDecl>& catalog_variables(const catalog::Catalog& cat) { return catalog_files(cat).variables; }

kbn::EngineConfig default_config() {
  kbn::EngineConfig c;
  c.screen_width = 800;
  c.screen_height = 600;
  c.title = "KIVRA";
  return c;
}

Game assemble(const std::vector<SourceFile>& sources, const AssembleOptions& options) {
  const catalog::Catalog& cat = options.catalog ? *options.catalog : catalog::builtin();
  return Assembler(cat, options).run(sources);
}

bool may_share_variable_number(const compiled::VariableDecl& a, const compiled::VariableDecl& b) {
  return a.scope == compiled::kScopeFile && b.scope == compiled::kScopeFile && a.file != b.file;
}

// Maps paths relative to the game folder to file contents. The user settings are not among them;
// write_game_folder adds those.
std::map<std::string, std::vector<std::uint8_t>> game_files(const Game& game) {
  std::map<std::string, std::vector<std::uint8_t>> out;
  out["kvbin/kve.kbn"] = kbn::write_message_file(game.messages);
  out["kvbin/kvc.kbn"] = kbn::write_command_catalog(game.commands);
  out["kvbin/kvt.kbn"] = kbn::write_script_info(game.info);
  out["kvbin/kvt_list.kbn"] = kbn::write_script_file_list(game.files);
  out["kvbin/kvv.kbn"] = kbn::write_variable_decls(game.variables);
  out["kvbin/kvl.kbn"] = kbn::write_label_table(game.labels);
  out["kvbin/kvcfg.kbn"] = kbn::write_engine_config(game.config);
  auto key = compiled::ScriptKey::from_text(game.key_text);
  for (const auto& [n, body] : game.bodies) {
    char name[32];
    // Five digits hold the largest file number, 65535; file 7 becomes kvt00007.kbn.
    std::snprintf(name, sizeof name, "kvbin/kvt%05u.kbn", static_cast<unsigned>(n));
    out[name] = kbn::write_script_body(body, key);
  }
  return out;
}

void write_game_folder(const Game& game, const std::filesystem::path& game_dir) {
  for (const auto& [name, bytes] : game_files(game)) {
    auto path = game_dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open is caught here as well.
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  // A game folder runs only with the user settings beside it; they are the
  // player's, so a rebuild keeps the ones there are.
  const auto settings = game_dir / "kvcfg.dat";
  std::error_code ec;
  if (!std::filesystem::exists(settings, ec)) {
    const auto bytes = kbn::write_settings_fields(kbn::default_user_settings());
    std::ofstream out(settings, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + settings.string());
  }
}

std::vector<SourceFile> read_sources(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> paths;
  if (std::filesystem::is_directory(path)) {
    for (const auto& e : std::filesystem::directory_iterator(path))
      if (e.is_regular_file() && e.path().extension() == ".kvs") paths.push_back(e.path());
    // directory_iterator gives no fixed order, yet implicit file numbers and variable numbers
    // depend on the order of the sources, so the paths are sorted.
    std::sort(paths.begin(), paths.end());
  } else {
    paths.push_back(path);
  }
  std::vector<SourceFile> out;
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    out.push_back({p.filename().string(), s.str()});
  }
  return out;
}

}  // namespace kivra::kvasm
