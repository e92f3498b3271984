#include <gtest/gtest.h>

#include <sstream>

#include <limits>
#include <string>

#include "tests/support/script_harness.h"
#include "tools/kbn/expression_encoder.h"
#include "vm/core/messages.h"

namespace kivra::vm::testing {
namespace {

using kivra::testing::ScriptHarness;

TEST(Assignment, IntegerAndRealOperators) {
  struct Case {
    const char* op;
    std::int64_t int_result;  // 17 op 5
    double real_result;       // 7.5 op 2
  };
  const Case cases[] = {{"=", 5, 2.0},  {"+=", 22, 9.5}, {"-=", 12, 5.5}, {"*=", 85, 15.0}, {"/=", 3, 3.75},
                        {"%=", 2, 1.0}, {"&=", 1, 2.0},  {"|=", 21, 7.0}, {"^=", 20, 5.0}};
  for (const auto& c : cases) {
    ScriptHarness h;
    const std::string op = c.op;
    ASSERT_TRUE(h.start(".var a int = 17\n.var r real\nr = 7.5\na " + op + " 5\nr " + op + " 2\nquit\n"));
    h.frames(1);
    EXPECT_EQ(h.i("a"), c.int_result) << op;
    EXPECT_DOUBLE_EQ(h.r("r"), c.real_result) << op;
    EXPECT_TRUE(h.reporter.requests.empty());
  }
  // An operator number past the known ones changes nothing.
  ScriptHarness h;
  const auto a = kbn::ExpressionEncoder().variable(1000).take();
  const auto r = kbn::ExpressionEncoder().variable(1001).take();
  ASSERT_TRUE(h.start(".var a int = 17 num=1000\n.var r real num=1001\nr = 7.5\n"
                      "assign arg{0,1,9}=" + kivra::testing::tok(a) + " value=5\n"
                      "assign arg{0,2,9}=" + kivra::testing::tok(r) + " arg{1,2,0}=" +
                      kivra::testing::tok(kbn::ExpressionEncoder().integer(2).take()) + "\nquit\n"));
  h.frames(1);
  EXPECT_EQ(h.i("a"), 17);
  EXPECT_DOUBLE_EQ(h.r("r"), 7.5);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Assignment, DivisionByZeroAndOverflowChangeNothingOrWrap) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var a int = 9
.var least int
.var r real
a /= 0
a %= 0
least /= -1
r = 3.0
r /= 0
r %= 0
quit
)"));
  h.mutable_var("least").integers[0] = std::numeric_limits<std::int64_t>::min();
  h.frames(1);
  EXPECT_EQ(h.i("a"), 9);
  EXPECT_EQ(h.i("least"), std::numeric_limits<std::int64_t>::min());
  EXPECT_DOUBLE_EQ(h.r("r"), 3.0);
}

TEST(Assignment, TextSetAppendAndLimit) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(".var t text\n.var big text\n"
                      "t = \"ab\"\n"
                      "t += \"cd\"\n"
                      "big = \"" + std::string(4000, 'x') + "\"\n"
                      "big += \"" + std::string(96, 'y') + "\"\n"   // 4096: refused whole
                      "big += \"" + std::string(95, 'y') + "\"\n"   // 4095: fits
                      "quit\n"));
  h.frames(1);
  EXPECT_EQ(h.t("t"), "abcd");
  EXPECT_EQ(h.t("big").size(), 4095u);
  EXPECT_TRUE(h.reporter.requests.empty());

  ScriptHarness bad;
  ASSERT_TRUE(bad.start(".var t text\nt -= \"a\"\nquit\n"));
  bad.frames(1);
  EXPECT_EQ(bad.numbers(), std::vector<int>{msg::wrong_type});
}

TEST(Assignment, ElementsWholeVariablesAndSystemVariables) {
  ScriptHarness h;  // no system variables installed: the stand-in stores $40
  ASSERT_TRUE(h.start(R"(
.var arr int[2,3]
.var t text[3]
arr[1, 2] = 6
@t = "w"
$40 = 4
$40 += 3
arr[0, 0] = $40
quit
)"));
  h.frames(1);
  EXPECT_EQ(h.var("arr").integers, (std::vector<std::int64_t>{7, 0, 0, 0, 0, 6}));
  EXPECT_EQ(h.var("t").texts, (std::vector<std::string>{"w", "w", "w"}));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Declarations, ShapeCopiesAndLimitsCheckedBeforeAnyChange) {
  // $1001 and $1002 are declared by the commands themselves.
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var arr int[4] = 9 num=1003
dim_int var=arr[3, 2] value=7
dim_text var=$1002[3, 2] value="ab"
dim_real var=$1001 value=1.25
quit
)"));
  h.frames(1);
  const Variable& a = h.var("arr");
  EXPECT_EQ(a.dimension_count, 2);
  EXPECT_EQ(a.element_count, 6u);
  EXPECT_EQ(a.integers, std::vector<std::int64_t>(6, 7));
  const Variable& t = h.vm.variables()[1002];
  EXPECT_EQ(t.type, type_text);
  ASSERT_EQ(t.texts.size(), 6u);
  EXPECT_EQ(t.texts[5], "ab");
  EXPECT_NE(t.texts[0].data(), t.texts[5].data());
  EXPECT_EQ(h.vm.variables()[1001].dimension_count, 0);
  EXPECT_DOUBLE_EQ(h.vm.variables()[1001].reals.at(0), 1.25);
  EXPECT_TRUE(h.reporter.requests.empty());

  struct Case {
    const char* target;
    int message;
  };
  const Case cases[] = {
      {"arr[2, 2, 2, 2, 2, 2, 2, 2, 2]", msg::index_count},
      {"arr[2000, 3000]", msg::array_too_large},
      {"arr[65536, 65536, 65536, 65536]", msg::array_too_large},  // a product that wraps
      {"arr[3, 0]", msg::array_empty},
      {"arr[-2]", msg::array_empty},
  };
  for (const auto& c : cases) {
    ScriptHarness f;
    ASSERT_TRUE(f.start(std::string(".var arr int[4] = 9\ndim_int var=") + c.target + " value=1\nquit\n"));
    f.frames(1);
    EXPECT_EQ(f.numbers(), std::vector<int>{c.message}) << c.target;
    const Variable& v = f.var("arr");
    EXPECT_EQ(v.element_count, 4u);
    EXPECT_EQ(v.integers, std::vector<std::int64_t>(4, 9));
  }
}

TEST(Variables, StoreIntoTheWrongTypeReports) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(".var t text\nquit\n"));
  EXPECT_FALSE(h.vm.store_integer(h.number("t"), 0, 5));
  EXPECT_TRUE(h.vm.store_text(h.number("t"), 7, "outside"));  // an element outside does nothing
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::wrong_type});
}

TEST(Variables, DumpIsJsonOfEveryScriptVariable) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var r real num=1001
.var t text = "q\"あ\n" num=1002
.var arr int[2] = -3 num=1003
r = 0.5
quit
)"));
  h.frames(1);
  std::ostringstream out;
  h.vm.dump_variables(out);
  EXPECT_EQ(out.str(),
            "{\"variables\":[\n"
            "{\"number\":1001,\"type\":\"real\",\"dimensions\":[],\"values\":[0.5]},\n"
            "{\"number\":1002,\"type\":\"text\",\"dimensions\":[],\"values\":[\"q\\\"\xe3\x81\x82\\n\"]},\n"
            "{\"number\":1003,\"type\":\"integer\",\"dimensions\":[2],\"values\":[-3,-3]}\n"
            "]}\n");
}

TEST(Variables, FileScopeVariablesStartWithTheirFile) {
  ScriptHarness h;
  h.assemble({{"main.kvs", ".label SYSTEM_START\ngoto O\n"},
              {"other.kvs", ".var a int = 12 scope=file file=1\n.label O\nquit\n"}});
  ASSERT_TRUE(h.start());
  EXPECT_FALSE(h.var("a").declared());
  h.frames(1);
  EXPECT_EQ(h.i("a"), 12);
  EXPECT_EQ(h.program.loads(1), 1);
  EXPECT_TRUE(h.reporter.requests.empty());
}

// The whole path from compiled files: writers -> memory files -> the
// readers -> the machine.
TEST(ScriptSystem, StartsFromCompiledFiles) {
  ScriptHarness h;
  h.assemble(R"(
.var a int = 2
a *= 3
.label L
a += 1
wait frames=1
goto L
)");
  ASSERT_TRUE(h.start_compiled());
  for (int f = 0; f < 600; ++f) ASSERT_TRUE(h.frames(1));
  EXPECT_EQ(h.i("a"), 6 + 600);
  EXPECT_TRUE(h.reporter.requests.empty());
}

}  // namespace
}  // namespace kivra::vm::testing
