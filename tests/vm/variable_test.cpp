#include <gtest/gtest.h>

#include <sstream>

#include "tools/kbn/kbn_writers.h"
#include "tools/kbn/label_builder.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/core/messages.h"
#include "vm_harness.h"

namespace kivra::vm::testing {
namespace {

// Variable numbers shared by the tests. Each harness declares the ones it needs, and a number
// stays undeclared until then.
constexpr std::uint16_t A = 1000, R = 1001, T = 1002, ARR = 1003;

TEST(Assignment, IntegerAndRealOperators) {
  struct Case {
    std::uint8_t op;
    std::int64_t int_result;  // 17 op 5
    double real_result;       // 7.5 op 2
  };
  // Division of integers truncates (17 / 5 = 3), while reals keep the fraction (3.75). Operators 5
  // to 8 are remainder, and, or and exclusive or; on a real they work on the value cut to an
  // integer, so 7.5 counts as 7 and 7 % 2 gives 1.0. Operator 9 leaves the target unchanged.
  const Case cases[] = {{0, 5, 2.0},  {1, 22, 9.5}, {2, 12, 5.5}, {3, 85, 15.0}, {4, 3, 3.75},
                        {5, 2, 1.0},  {6, 1, 2.0},  {7, 21, 7.0}, {8, 20, 5.0},  {9, 17, 7.5}};
  for (const auto& c : cases) {
    Harness h;
    h.declare_int(A, 17);
    h.declare(R, type_real);
    Script s;
    s.let(var(R), real(7.5), 0, 2);
    s.let(var(A), num(5), c.op);
    s.let(var(R), num(2), c.op, 2);
    s.stop();
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(h.i(A), c.int_result) << int(c.op);
    EXPECT_DOUBLE_EQ(h.r(R), c.real_result) << int(c.op);
    EXPECT_TRUE(h.reporter.requests.empty());
  }
}

TEST(Assignment, DivisionByZeroAndOverflowChangeNothingOrWrap) {
  Harness h;
  h.declare_int(A, 9);
  h.declare_int(1010, std::numeric_limits<std::int64_t>::min());
  h.declare(R, type_real);
  Script s;
  // Operators 4 and 5 are division and remainder. With a zero operand the target must keep its
  // value, for reals too, where plain floating-point division would give infinity.
  s.let(var(A), num(0), 4);
  s.let(var(A), num(0), 5);
  // The true quotient is one more than the largest 64-bit integer. It has to wrap back to the
  // minimum, because evaluating this division directly is undefined in C++.
  s.let(var(1010), num(-1), 4);
  s.let(var(R), real(3.0), 0, 2);
  s.let(var(R), num(0), 4, 2);
  s.let(var(R), num(0), 5, 2);
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(A), 9);
  EXPECT_EQ(h.i(1010), std::numeric_limits<std::int64_t>::min());
  EXPECT_DOUBLE_EQ(h.r(R), 3.0);
}

TEST(Assignment, TextSetAppendAndLimit) {
  Harness h;
  h.declare(T, type_text);
  h.declare(1004, type_text);
  Script s;
  s.let_text(var(T), text("ab"));
  s.let_text(var(T), text("cd"), 1);
  s.let_text(var(1004), text(std::string(4000, 'x')));
  s.let_text(var(1004), text(std::string(96, 'y')), 1);  // 4096: refused whole
  s.let_text(var(1004), text(std::string(95, 'y')), 1);  // 4095: fits
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.t(T), "abcd");
  EXPECT_EQ(h.t(1004).size(), 4095u);
  EXPECT_TRUE(h.reporter.requests.empty());

  Harness bad;
  bad.declare(T, type_text);
  Script b;
  // Text is set with operator 0 and appended to with 1. Operator 2, subtraction for numbers, is
  // reported as a type error.
  b.let_text(var(T), text("a"), 2);
  b.stop();
  ASSERT_TRUE(bad.start(b));
  bad.frames(1);
  EXPECT_EQ(bad.numbers(), std::vector<int>{msg::wrong_type});
}

TEST(Assignment, ElementsWholeVariablesAndSystemVariables) {
  Harness h;
  h.declare(ARR, type_integer, {2, 3});
  h.declare(T, type_text, {3});
  h.declare(40, type_integer);  // a system variable, stored by the stand-in
  Script s;
  // The last index varies fastest: in a 2 by 3 array, {1, 2} is element 1 * 3 + 2 = 5, the final
  // one.
  s.let(element(ARR, {1, 2}), num(6));
  s.let(whole(T), text("w"), 0, 3);
  s.let(var(40), num(4));
  s.let(var(40), num(3), 1);
  // Reads back 4 + 3 = 7 and stores it in element 0, which shows that the system variable can be
  // both written and read by a script.
  s.let(element(ARR, {0, 0}), var(40));
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.vm.variables()[ARR].integers, (std::vector<std::int64_t>{7, 0, 0, 0, 0, 6}));
  EXPECT_EQ(h.vm.variables()[T].texts, (std::vector<std::string>{"w", "w", "w"}));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Declarations, ShapeCopiesAndLimitsCheckedBeforeAnyChange) {
  Harness h;
  h.declare(ARR, type_integer, {4}, 9);
  Script s;
  s.cmd(Command::dim_int, {arg(args::dim_int::var, element(ARR, {3, 2})), arg(args::dim_int::value, num(7))});
  s.cmd(Command::dim_text, {arg(args::dim_text::var, element(T, {3, 2})), arg(args::dim_text::value, text("ab"), 3)});
  s.cmd(Command::dim_real, {arg(args::dim_real::var, var(R)), arg(args::dim_real::value, real(1.25), 2)});
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  const Variable& a = h.vm.variables()[ARR];
  EXPECT_EQ(a.dimension_count, 2);
  EXPECT_EQ(a.element_count, 6u);
  EXPECT_EQ(a.integers, std::vector<std::int64_t>(6, 7));
  const Variable& t = h.vm.variables()[T];
  EXPECT_EQ(t.type, type_text);
  ASSERT_EQ(t.texts.size(), 6u);
  EXPECT_EQ(t.texts[5], "ab");
  EXPECT_NE(t.texts[0].data(), t.texts[5].data());
  EXPECT_EQ(h.vm.variables()[R].dimension_count, 0);
  EXPECT_DOUBLE_EQ(h.r(R), 1.25);
  EXPECT_TRUE(h.reporter.requests.empty());

  struct Case {
    Tokens target;
    int message;
  };
  ExpressionEncoder nine;
  nine.open_index(ARR);
  for (int k = 0; k < 9; ++k) nine.integer(2);
  nine.op(')');
  const Case cases[] = {
      {nine.take(), msg::index_count},
      {element(ARR, {2000, 3000}), msg::array_too_large},
      {element(ARR, {65536, 65536, 65536, 65536}), msg::array_too_large},  // a product that wraps
      {element(ARR, {3, 0}), msg::array_empty},
      {element(ARR, {-2}), msg::array_empty},
  };
  for (const auto& c : cases) {
    Harness f;
    f.declare(ARR, type_integer, {4}, 9);
    Script fs;
    fs.cmd(Command::dim_int, {arg(args::dim_int::var, c.target), arg(args::dim_int::value, num(1))});
    fs.stop();
    ASSERT_TRUE(f.start(fs));
    f.frames(1);
    EXPECT_EQ(f.numbers(), std::vector<int>{c.message});
    const Variable& v = f.vm.variables()[ARR];
    EXPECT_EQ(v.element_count, 4u);
    EXPECT_EQ(v.integers, std::vector<std::int64_t>(4, 9));
  }
}

TEST(Variables, StoreIntoTheWrongTypeReports) {
  Harness h;
  h.declare(T, type_text);
  Script s;
  s.stop();
  ASSERT_TRUE(h.start(s));
  EXPECT_FALSE(h.vm.store_integer(T, 0, 5));
  // An index past the end counts as handled: the call returns true and adds no message, so the
  // list below holds just the type error from the integer store.
  EXPECT_TRUE(h.vm.store_text(T, 7, "outside"));  // an element outside does nothing
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::wrong_type});
}

TEST(Variables, DumpIsJsonOfEveryScriptVariable) {
  Harness h;
  h.declare(ARR, type_integer, {2}, -3);
  h.declare(R, type_real);
  compiled::VariableDecl t;
  t.var = T;
  t.type = type_text;
  // The text holds a quote, one Shift-JIS character and a newline. The dump must escape the first
  // and last and convert the bytes 82 A0 to UTF-8 E3 81 82.
  t.initial_tokens = text("q\"\x82\xa0\n");
  h.program.declare(t);
  Script s;
  s.let(var(R), real(0.5), 0, 2);
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  std::ostringstream out;
  h.vm.dump_variables(out);
  // Entries come in order of variable number, although the array was declared first. A variable
  // without dimensions has an empty dimension list and still one value.
  EXPECT_EQ(out.str(),
            "{\"variables\":[\n"
            "{\"number\":1001,\"type\":\"real\",\"dimensions\":[],\"values\":[0.5]},\n"
            "{\"number\":1002,\"type\":\"text\",\"dimensions\":[],\"values\":[\"q\\\"\xe3\x81\x82\\n\"]},\n"
            "{\"number\":1003,\"type\":\"integer\",\"dimensions\":[2],\"values\":[-3,-3]}\n"
            "]}\n");
}

TEST(Variables, FileScopeVariablesStartWithTheirFile) {
  Harness h;
  compiled::VariableDecl d;
  d.scope = compiled::kScopeFile;
  d.file = 1;
  d.var = A;
  d.type = type_integer;
  d.initial_integer = 12;
  h.program.declare(d);
  Script other;
  other.stop();
  h.program.add_file(1, "other", other.build());
  h.program.add_label("O", 1, 0);
  Script s;
  s.cmd(Command::jump, {arg(args::jump::label, text("O"))});
  ASSERT_TRUE(h.start(s));
  EXPECT_FALSE(h.vm.variables()[A].declared());
  h.frames(1);
  EXPECT_EQ(h.i(A), 12);
  EXPECT_EQ(h.program.loads(1), 1);
  EXPECT_TRUE(h.reporter.requests.empty());
}

// The whole path from compiled files: writers -> memory files -> the
// readers -> the machine.
TEST(ScriptSystem, StartsFromCompiledFiles) {
  RecordingReporter reporter;
  compiled::MemoryFileSource files(reporter);
  const auto key = compiled::ScriptKey::from_default_text();
  compiled::CommandCatalog catalog = builtin_command_catalog();
  files.put(std::string(compiled::kMessageFileName), kbn::write_message_file({}));
  files.put(std::string(compiled::kCommandFileName), kbn::write_command_catalog(catalog));
  compiled::ScriptInfo info;
  info.highest_variable = 1000;
  files.put(std::string(compiled::kScriptInfoFileName), kbn::write_script_info(info));
  compiled::ScriptFileList list;
  list.records.push_back({0, "start", {}, 0});
  files.put(std::string(compiled::kScriptListFileName), kbn::write_script_file_list(list));
  compiled::VariableDecls decls;
  compiled::VariableDecl d;
  d.var = A;
  d.type = type_integer;
  d.initial_integer = 2;
  decls.decls.push_back(d);
  files.put(std::string(compiled::kVariableFileName), kbn::write_variable_decls(decls));
  compiled::LabelRecord start;
  start.name = "SYSTEM_START";
  start.ip = 0;
  compiled::LabelRecord loop;
  loop.name = "L";
  loop.ip = 1;
  files.put(std::string(compiled::kLabelFileName), kbn::write_label_table(kbn::make_label_table({start, loop})));
  Script s;
  s.let(var(A), num(3), 3);        // 0: a *= 3
  s.let(var(A), num(1), 1);        // 1: L: a += 1
  s.yield();                       // 2
  s.cmd(Command::jump, {arg(args::jump::label, text("L"))});  // 3
  files.put(compiled::script_body_file_name(0), kbn::write_script_body(s.build(), key));

  Vm vm(reporter);
  ASSERT_TRUE(vm.start_script_system(files.source(), key));
  for (int f = 0; f < 600; ++f) ASSERT_FALSE(vm.run_frame());
  EXPECT_EQ(vm.variables()[A].integers[0], 6 + 600);
  EXPECT_TRUE(reporter.requests.empty());
}

}  // namespace
}  // namespace kivra::vm::testing
