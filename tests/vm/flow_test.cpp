// Blocks, loops, calls, jumps and the engine switches, run from assembler
// text. The bodies no source can express (construct commands outside their
// construct, nesting past the limit, positions past a file) are in
// malformed_body_test.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/script_harness.h"
#include "tools/kbn/expression_encoder.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/core/command_table.h"
#include "vm/core/int_ops.h"
#include "vm/core/messages.h"

namespace kivra::vm::testing {
namespace {

using kivra::testing::ScriptHarness;
using kivra::testing::tok;

TEST(Flow, IfElifElseTakesOneBranch) {
  for (auto [n, expected] : {std::pair{1, 10}, {2, 20}, {3, 30}}) {
    ScriptHarness h;
    ASSERT_TRUE(h.start(".var x int\n.var n int = " + std::to_string(n) + R"(
if n == 1
  x = 10
elif n == 2
  x = 20
else
  x = 30
end
quit
)"));
    h.frames(1);
    EXPECT_EQ(h.i("x"), expected) << n;
    EXPECT_EQ(h.task("SYSTEM").block_depth, 0);
    EXPECT_TRUE(h.reporter.requests.empty());
  }
}

TEST(Flow, WhileRepeatsAndBreaksOutOfNestedBlocks) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var x int
.var y int
while x < 5
  x += 1
  continue         ; a repeat before the end
end
while 1
  y += 1
  if y == 3
    break          ; two levels: the if and the while
  end
end
quit
)"));
  h.frames(1);
  EXPECT_EQ(h.i("x"), 5);
  EXPECT_EQ(h.i("y"), 3);
  EXPECT_EQ(h.task("SYSTEM").block_depth, 0);
  EXPECT_TRUE(h.reporter.requests.empty());
}

// loop count { x += 1; if x = 7 break }  -> count 0, 3 and endless
TEST(Flow, CountedLoops) {
  for (auto [count, expected] : {std::pair{0, 0}, {3, 3}, {-1, 7}, {-5, 1}}) {
    ScriptHarness h;
    ASSERT_TRUE(h.start(".var x int\nloop " + std::to_string(count) + R"(
  x += 1
  if x == 7
    break
  end
  nop
end
quit
)"));
    h.frames(1);
    EXPECT_EQ(h.i("x"), expected) << count;
    EXPECT_EQ(h.task("SYSTEM").loop_depth, 0) << count;
    EXPECT_EQ(h.task("SYSTEM").block_depth, 0) << count;
    EXPECT_TRUE(h.reporter.requests.empty()) << count;
  }
}

TEST(Flow, BreakTwoLevelsLeavesBothLoopsAndContinueSkipsTheRest) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var x int
.var y int
loop 3
  loop 3
    x += 1
    if x == 5
      loop_break levels=2
    end
    continue
    y += 100       ; skipped
  end
end
y += 1
quit
)"));
  h.frames(1);
  EXPECT_EQ(h.i("x"), 5);
  EXPECT_EQ(h.i("y"), 1);
  EXPECT_EQ(h.task("SYSTEM").loop_depth, 0);
  EXPECT_TRUE(h.reporter.requests.empty());
}

// Signature word of a call or return.
std::uint16_t sig(int ints, int reals, int texts) {
  // Packs three counts into 16 bits: integers from bit 3, texts from bit 9, and the real count
  // split, with its upper three bits at bit 0 and its lower two at bit 14. sig(3, 1, 2) is 24 +
  // 1024 + 16384 = 17432. Each count must stay within 31, the most that five bits hold.
  return static_cast<std::uint16_t>(((reals >> 2) & 7) | ints << 3 | texts << 9 | (reals & 3) << 14);
}

TEST(Flow, CallPassesParametersAndReturnGivesValues) {
  ScriptHarness h;
  // The call gives i1, i3, r1 and t1 only; its word counts three integers,
  // one real and two texts.
  ASSERT_TRUE(h.start(".var x int\n.word " + std::to_string(sig(3, 1, 2)) + R"(
#43 label="F" i1=7 i3=9 r1=2.5 t1="hi"
x = 1
wait frames=1000
.label F
wait frames=1
return 99, 1.5, "ret"
)"));
  h.frames(1);
  TaskRecord& t = h.task("SYSTEM");
  ASSERT_EQ(t.call_depth, 1);
  const CallFrame& callee = t.frame(1);
  EXPECT_EQ(callee.int_param_counts.count, 3);
  EXPECT_EQ(callee.int_params[0], 7);
  EXPECT_EQ(callee.int_param_counts.given[0], 1);
  EXPECT_EQ(callee.int_param_counts.given[1], 0);
  EXPECT_EQ(callee.int_params[2], 9);
  EXPECT_EQ(callee.real_param_counts.count, 1);
  EXPECT_DOUBLE_EQ(callee.real_params[0], 2.5);
  EXPECT_EQ(callee.text_param_counts.count, 2);
  EXPECT_EQ(callee.text_params[0], "hi");
  EXPECT_EQ(callee.text_param_counts.given[1], 0);
  EXPECT_EQ(t.frame(0).return_ip, 1u);
  EXPECT_EQ(h.i("x"), 0);

  h.frames(1);
  EXPECT_EQ(t.call_depth, 0);
  EXPECT_EQ(h.i("x"), 1);
  const CallFrame& caller = t.frame(0);
  EXPECT_EQ(caller.int_returns[0], 99);
  EXPECT_EQ(caller.int_return_counts.given[0], 1);
  EXPECT_DOUBLE_EQ(caller.real_returns[0], 1.5);
  EXPECT_EQ(caller.text_returns[0], "ret");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Flow, SignatureCountsAbove16AreClamped) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(".word " + std::to_string(sig(31, 31, 31)) + R"(
#43 label="F"
.label F
wait frames=1
)"));
  h.frames(1);
  EXPECT_EQ(h.task("SYSTEM").frame(1).int_param_counts.count, 16);
  EXPECT_EQ(h.task("SYSTEM").frame(1).real_param_counts.count, 16);
  EXPECT_EQ(h.task("SYSTEM").frame(1).text_param_counts.count, 16);
}

// A callee that returns from inside its own block and loop must not leave
// the caller's depths raised: 70 calls would pass the 63 limit otherwise.
TEST(Flow, ReturnRestoresTheCallersDepths) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
loop 70
  if 1
    call G
  end
end
quit
.label G
if 1
  loop
    return
  end
end
)"));
  h.frames(1);
  EXPECT_TRUE(h.reporter.requests.empty());
  EXPECT_EQ(h.task("SYSTEM").block_depth, 0);
  EXPECT_EQ(h.task("SYSTEM").loop_depth, 0);
}

TEST(Flow, JumpInsideACallAddsTheCallersDepths) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
if 1
  call H
  nop
end
.label H
goto J
.label J block=2 loop=1
wait frames=1000
)"));
  h.frames(1);
  EXPECT_EQ(h.task("SYSTEM").block_depth, 3);
  EXPECT_EQ(h.task("SYSTEM").loop_depth, 1);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Flow, AFileThatDoesNotLoadLeavesTheTaskWhereItWas) {
  // Label "far" lies in file 3, which the program lacks.
  for (const char* command : {"goto", "call"}) {
    ScriptHarness h;
    ASSERT_TRUE(h.start(std::string("if 1\n  ") + command + R"( far
  quit
end
.label far file=3 ip=0
)"));
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{compiled::kMsgFileMissing}) << command;
    TaskRecord& t = h.task("SYSTEM");
    ASSERT_NE(t.code, nullptr);
    EXPECT_EQ(t.code->number, 0) << command;
    EXPECT_EQ(t.file, 0) << command;
    EXPECT_EQ(t.call_depth, 0) << command;
    EXPECT_EQ(t.block_depth, 1) << command;
    EXPECT_EQ(t.ip, 2u) << command;
  }
}

// A jump, call or return into another file that lands on the position the
// next instruction of the old file would have had must run the new file's.
TEST(Flow, LandingOnTheSamePositionInAnotherFileRunsTheOtherFile) {
  struct Case {
    const char* command;
    std::int64_t x;
  };
  const Case cases[] = {
      {"goto C", 7},   // jump to file 1 at 1
      {"call R", 10},  // call file 1 at 0, whose return comes back to file 0 at 1
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    h.assemble({{"main.kvs", std::string(".var x int\n.label SYSTEM_START\n") + c.command + "\nx += 10\nquit\n"},
                {"other.kvs", ".label R\nreturn\n.label C\nx = 7\nquit\n"}});
    ASSERT_TRUE(h.start());
    h.frames(1);
    EXPECT_TRUE(h.reporter.requests.empty()) << c.command;
    EXPECT_EQ(h.i("x"), c.x) << c.command;
  }
}

TEST(Flow, BreakMayNotLeaveTheCalledCode) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
if 1
  call K
end
.label K
block_break
)"));
  h.frames(1);
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::outside_construct});
}

TEST(Flow, JumpResolvesConstantAndComputedLabels) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var x int
.var y text
goto A             ; resolved at load
quit
.label A
y = "B"
goto (y)           ; computed
quit
.label B
x = 5
quit
)"));
  h.frames(1);
  EXPECT_EQ(h.i("x"), 5);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Flow, LabelExistsStoresOneOrZero) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var x int = 5
.var y int = 5
.label SYSTEM_START
label_exists label="SYSTEM_START" var=x test=1
label_exists label="missing" var=y test=1
quit
)"));
  h.frames(1);
  EXPECT_EQ(h.i("x"), 1);
  EXPECT_EQ(h.i("y"), 0);
}

TEST(Flow, EngineSwitches) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var x int
frame_rate fps=0 skip=1
command_options option1=0 option121=0x105
quit restart=1
x = 1              ; the end stops the turn before this
)"));
  h.frames(1);
  EXPECT_EQ(h.i("x"), 0);
  EXPECT_EQ(h.task("SYSTEM").ip, 3u);
  EXPECT_EQ(h.vm.frame().frames_per_second, 1);
  EXPECT_TRUE(h.vm.frame().frame_skip_allowed);
  EXPECT_EQ(h.vm.shared().option_flags[1], 0);
  EXPECT_EQ(h.vm.shared().option_flags[121], 5);
  EXPECT_EQ(h.vm.shared().option_flags[2], 1);
  EXPECT_TRUE(h.vm.quit_requested());
  EXPECT_TRUE(h.vm.requests().restart_engine);
  EXPECT_TRUE(h.reporter.requests.empty());

  ScriptHarness fast;
  ASSERT_TRUE(fast.start("frame_rate fps=100000\nquit\n"));
  fast.frames(1);
  EXPECT_EQ(fast.vm.frame().frames_per_second, 1000);
}

TEST(Commands, ChecksRejectFullValuesAndNoOpsEvaluateNothing) {
  struct Case {
    std::uint8_t check;
    std::int64_t value;
    int message;  // 0: accepted
  };
  const Case cases[] = {
      {0, -5, 0},
      {1, 0, 0},
      {1, -1, msg::check_minimum},
      {2, 0, msg::check_minimum},
      {3, 1, 0},
      {3, 2, msg::check_range},
      {8, (std::int64_t{1} << 32) + 5, msg::check_range},
      {8, -1, msg::check_range},
      {17, 127, msg::check_range},
      {17, 128, 0},
      {23, 8192, 0},
      {24, -1, 0},
      {24, 16777215, 0},
      {24, 16777216, msg::check_colour},
      {24, -2, msg::check_colour},
      {25, -1, msg::check_colour_only},
      {26, 799, 0},
      {26, 800, msg::check_range},
      {27, 600, msg::check_range},
      {28, -1, msg::check_negative},
      {28, 4, msg::check_above},
      {28, 3, 0},
      {29, -99, 0},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    h.assemble("eval66 p0=" + std::to_string(c.value) + "\nquit\n");
    h.program.mutable_commands().commands[slot(Command::eval66)].arguments = {{"x", compiled::kKindInteger, c.check}};
    ASSERT_TRUE(h.start());
    h.frames(1);
    if (c.message == 0) {
      EXPECT_TRUE(h.reporter.requests.empty()) << int(c.check) << " " << c.value;
    } else {
      ASSERT_EQ(h.numbers(), std::vector<int>{c.message}) << int(c.check) << " " << c.value;
      const auto& args = h.reporter.requests[0].args;
      EXPECT_EQ(std::get<std::string>(args.at(0)), "eval66");
      EXPECT_EQ(std::get<std::string>(args.at(1)), "x");
      EXPECT_EQ(std::get<std::int64_t>(args.at(2)), c.value);
    }
  }

  ScriptHarness noop;
  // A broken expression nobody reads.
  ASSERT_TRUE(noop.start("nop arg{0,1,0}=tok{51 00 00}\nnop9 arg{0,1,0}=tok{51 00 00}\nquit\n"));
  noop.frames(1);
  EXPECT_TRUE(noop.reporter.requests.empty());
}

// Adds one to variable 1000.
int counting_handler(Vm& vm) {
  // Counts its runs in element 0 of variable 1000, which must be declared as an integer before the
  // script runs.
  vm.variables()[1000].integers[0] += 1;
  return 0;
}

TEST(Commands, FastAssignmentAndBlockHeadsGiveTheGeneralResults) {
  // Each script runs twice: with the handlers chosen at load (the fast
  // forms where arguments allow) and with the general handlers bound back.
  // i, r, t, arr and e are variables 1000-1004.
  const std::string body = R"(
.var i int = 7
.var r real = 3
.var t text
.var arr int[3] = 4
.var e int[3]
i += i * 3             ; 0  += 21
i *= r                 ; 1  *= 3 (a real read)
i /= 0                 ; 2  leaves it
assign arg{0,1,0}=)" + tok(kbn::ExpressionEncoder().variable(1003).take()) + R"( value=9  ; 3  H names element 0
e[2] = arr + 1         ; 4  an element: general
r += 5                 ; 5  real target: general
if i == 84             ; 6
  arr += 1             ; 7  taken
end                    ; 8
if r                   ; 9  a real condition
  arr += 100           ; 10
end                    ; 11
if 0                   ; 12 not taken
  arr += 1000          ; 13
end                    ; 14
assign target+=i arg{1,1,0}=)" + tok(kbn::ExpressionEncoder().variable(1002).take()) + R"(  ; 15 a text value: declines
quit                   ; 16
)";
  ScriptHarness fast, general;
  fast.assemble(body);
  general.assemble(body);
  ASSERT_TRUE(fast.start());
  ASSERT_TRUE(general.start());
  const LoadedFile& code = *fast.task("SYSTEM").code;
  EXPECT_TRUE(commands::is_fast_assignment(code.handler(0)));
  EXPECT_EQ(code.handler(4), &commands::assign);
  EXPECT_EQ(code.handler(5), &commands::assign);
  EXPECT_TRUE(commands::is_fast_block_head(code.handler(6)));
  // The quick forms go with the faster handlers and the block end; a bound
  // handler replaces them.
  EXPECT_TRUE(code.has_quick_form(0));
  EXPECT_FALSE(code.has_quick_form(4));
  EXPECT_TRUE(code.has_quick_form(6));
  EXPECT_TRUE(code.has_quick_form(8));
  general.vm.bind(Command::assign, &commands::assign);
  general.vm.bind(Command::block_head, &commands::block_head);
  EXPECT_FALSE(general.task("SYSTEM").code->has_quick_form(0));
  EXPECT_FALSE(general.task("SYSTEM").code->has_quick_form(6));
  fast.frames(1);
  general.frames(1);
  for (const char* n : {"i", "arr", "e"}) EXPECT_EQ(fast.var(n).integers, general.var(n).integers) << n;
  EXPECT_EQ(fast.r("r"), general.r("r"));
  EXPECT_EQ(fast.i("i"), 84);
  EXPECT_EQ(fast.var("arr").integers, (std::vector<std::int64_t>{110, 4, 4}));
  EXPECT_EQ(fast.i("e", 2), 10);
  EXPECT_EQ(fast.numbers(), general.numbers());
  EXPECT_TRUE(fast.reporter.requests.empty());
}

TEST(Commands, IntegerChainsGiveTheGeneralResults) {
  // Values and conditions of the shapes the chain form takes (and a few
  // just past it), each run with the handlers chosen at load and with the
  // general handlers; the variables and reports must agree. The shapes are
  // the subject, so the expressions are given as token bytes.
  using Tokens = std::vector<std::uint8_t>;
  constexpr std::uint16_t I = 1000, J = 1001, K = 1002, MIN = 1003, R = 1004, T = 1005, UNDECLARED = 1050;
  auto var = [](std::uint16_t n) { return kbn::ExpressionEncoder().variable(n).take(); };
  auto num = [](std::int64_t v) { return kbn::ExpressionEncoder().integer(v).take(); };
  auto join = [](std::initializer_list<Tokens> parts, std::initializer_list<char> ops) {
    Tokens out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    kbn::ExpressionEncoder e;
    for (char c : ops) e.op(c);
    out.insert(out.end(), e.bytes().begin(), e.bytes().end());
    return out;
  };
  struct Case {
    std::string name;
    Tokens value;
    std::uint8_t op;
    bool both_known = false;  // a block head with its operators chosen at load
  };
  // a b op: chains are built link by link.
  auto L = [&](Tokens a, Tokens b, char op) { return join({std::move(a), std::move(b)}, {op}); };
  std::vector<Case> table = {
      {"modulo then compare", L(L(var(I), num(3), '%'), num(1), '='), 0},
      {"three links", L(L(L(var(I), num(1), '+'), num(2), '*'), num(5), '-'), 1},
      {"division by zero", L(var(I), num(0), '/'), 0},
      {"remainder by zero", L(var(I), num(0), '%'), 1},
      {"minimum over -1", L(var(MIN), num(-1), '/'), 0},
      {"minimum remainder -1", L(var(MIN), num(-1), '%'), 1},
      {"wrapping product", L(var(MIN), num(3), '*'), 1},
      {"variable terms", L(L(var(I), var(J), '*'), var(K), '+'), 2},
      {"comparisons", L(L(L(var(I), var(J), '<'), var(K), 'S'), num(1), 'Z'), 0},
      {"more comparisons", L(L(L(var(J), var(K), '>'), num(0), '!'), num(0), '='), 1},
      {"logic", L(L(var(I), num(0), '&'), var(K), '|'), 8},
      {"bits", L(L(L(var(I), num(12), 'A'), var(J), '^'), num(64), 'O'), 7},
      {"a literal first", L(num(100), var(J), '/'), 0},
      {"a real term", L(var(I), var(R), '+'), 1},
      {"a text term", L(var(I), var(T), '+'), 1},
      {"an undeclared term", L(var(I), var(UNDECLARED), '+'), 1},
      {"a literal alone", num(-5), 3},
      {"a variable alone", var(J), 5},
      {"four links: the step form", L(L(L(L(var(I), num(1), '+'), num(2), '-'), num(3), '*'), num(4), '!'), 0},
      {"a negation: the step form", L(var(I), join({num(2)}, {'R'}), '+'), 1},
      {"operands first: the step form", join({var(I), num(3), num(1)}, {'%', '+'}), 1},
  };
  // Every operator before every comparison with literals (the block heads
  // with both known at load), divisors 0 and -1 among them.
  const std::int64_t operands[] = {0, -1, 4, 9}, bounds[] = {0, 1, 2, 9};
  int k = 0;
  for (const char op : {'\0', '+', '-', '*', '/', '%', 'A', 'O', '^'}) {
    for (const char compare : {'=', '!', '<', '>', 'S', 'Z'}) {
      const std::int64_t a = operands[k % 4], b = bounds[(k / 4) % 4];
      ++k;
      Tokens head = op ? L(var(I), num(a), op) : var(I);
      table.push_back({std::string(op ? 1 : 0, op) + " " + std::to_string(a) + " " + compare + " " + std::to_string(b),
                       L(std::move(head), num(b), compare), 1, true});
    }
  }
  // Division and remainder by other literals (the plain operators), with
  // negative dividends and divisors and the minimum among them.
  for (const char op : {'/', '%'}) {
    for (const std::int64_t d : {std::int64_t{3}, std::int64_t{-3}, std::int64_t{2}, int64_min}) {
      for (const std::uint16_t v : {I, J, MIN}) {
        const std::string name = "var" + std::to_string(v) + " " + op + " " + std::to_string(d);
        table.push_back({name, L(L(var(v), num(d), op), num(-2), '<'), 1, true});
        table.push_back({name + " = 1", L(L(var(v), num(d), op), num(1), '='), 2, true});
      }
    }
  }
  static constexpr const char* operators[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
  for (const Case& c : table) {
    const std::string body = R"(
.kvt highest=1100
.var i int = 7
.var j int = -4
.var k int = 3
.var min int
.var r real = 2
.var t text
.var out int = 11
assign target)" + std::string(operators[c.op]) + "out arg{1,1,0}=" + tok(c.value) + R"(  ; 0
i = i + 2                                                  ; 1
block_head arg{0,1,0}=)" + tok(c.value) + R"( arg{1,1,0,0,0} arg{2,1,0,4,0}  ; 2
k += 100                                                   ; 3
block_end                                                  ; 4
quit                                                       ; 5
)";
    ScriptHarness fast, general;
    fast.assemble(body);
    general.assemble(body);
    ASSERT_TRUE(fast.start()) << c.name;
    ASSERT_TRUE(general.start()) << c.name;
    fast.mutable_var("min").integers[0] = int64_min;
    general.mutable_var("min").integers[0] = int64_min;
    if (c.both_known) {
      const Handler head = fast.task("SYSTEM").code->handler(2);
      EXPECT_TRUE(commands::is_fast_block_head(head) && head != &commands::block_head_fast) << c.name;
    }
    general.vm.bind(Command::assign, &commands::assign);
    general.vm.bind(Command::block_head, &commands::block_head);
    fast.frames(1);
    general.frames(1);
    for (const char* n : {"i", "j", "k", "min", "out"})
      EXPECT_EQ(fast.var(n).integers, general.var(n).integers) << c.name << " " << n;
    EXPECT_EQ(fast.numbers(), general.numbers()) << c.name;
  }
}

TEST(Commands, FastHandlersFollowVariablesThatAreDeclaredAgain) {
  // The faster handlers reach their variables by pointer; declaring one
  // again with another type or shape moves its storage, and the next run
  // of the same instruction must see the new one.
  const char* body = R"(
.var i int
.var j int = 2
loop 3
  i += j * 10
  j += 1
  dim_int var=j[4] value=5   ; j: four elements of 5
end
dim_real var=j value=2.75    ; j: a real
i += j                       ; 2
j += 1                       ; a real target: general
quit
)";
  auto run = [&](bool general) {
    auto h = std::make_unique<ScriptHarness>();
    EXPECT_TRUE(h->start(body));
    if (general) h->vm.bind(Command::assign, &commands::assign);
    h->frames(1);
    return h;
  };
  auto fast = run(false), general = run(true);
  EXPECT_TRUE(commands::is_fast_assignment(fast->task("SYSTEM").code->handler(1)));
  // 2*10, then 5*10 twice from the redeclared array, then the real 2.75
  // truncated.
  EXPECT_EQ(fast->i("i"), 20 + 50 + 50 + 2);
  EXPECT_EQ(fast->var("j").reals, (std::vector<double>{3.75}));
  EXPECT_EQ(fast->i("i"), general->i("i"));
  EXPECT_EQ(fast->var("j").reals, general->var("j").reals);
  EXPECT_EQ(fast->numbers(), general->numbers());
  EXPECT_TRUE(fast->reporter.requests.empty());
}

TEST(Commands, QuickLoopAndBlockEndsGiveTheGeneralResults) {
  // Counted loops around blocks, with breaks, continues, no-ops and a
  // loop end met with no loop open, run with the quick forms chosen at
  // load and with the general handlers bound back; the variables, reports,
  // position and depths must agree.
  struct Case {
    const char* name;
    std::int64_t count;
    std::int64_t stop_at;  // the inner if breaks out of both loops here
  };
  const Case cases[] = {{"no iterations", 0, 99}, {"three", 3, 99},   {"endless, broken", -1, 9},
                        {"negative count", -4, 99}, {"broken at once", 5, 1}};
  for (const Case& c : cases) {
    const std::string body = ".var x int\n.var y int\nloop " + std::to_string(c.count) + R"(  ; 0
  loop 2                    ; 1
    x += 1                  ; 2
    if x == )" + std::to_string(c.stop_at) + R"(  ; 3
      loop_break levels=2   ; 4
    end                     ; 5
    nop                     ; 6
    if x < 3                ; 7
      continue              ; 8
    end                     ; 9
  end                       ; 10
end                         ; 11
y = x                       ; 12
loop_end                    ; 13 no loop open
quit                        ; 14
)";
    auto run = [&](bool general) {
      auto h = std::make_unique<ScriptHarness>();
      EXPECT_TRUE(h->start(body)) << c.name;
      if (general)
        for (const Command slot :
             {Command::nop, Command::block_head, Command::block_end, Command::assign, Command::loop_end})
          h->vm.bind(slot, h->vm.handler_of(slot));
      h->frames(1);
      return h;
    };
    auto fast = run(false), general = run(true);
    const LoadedFile& code = *fast->task("SYSTEM").code;
    EXPECT_TRUE(code.has_quick_form(10)) << c.name;
    EXPECT_TRUE(code.has_quick_form(6)) << c.name;
    EXPECT_FALSE(general->task("SYSTEM").code->has_quick_form(10)) << c.name;
    EXPECT_EQ(fast->i("x"), general->i("x")) << c.name;
    EXPECT_EQ(fast->i("y"), general->i("y")) << c.name;
    EXPECT_EQ(fast->numbers(), general->numbers()) << c.name;
    EXPECT_EQ(fast->numbers(), std::vector<int>{msg::loop_end_outside}) << c.name;
    const TaskRecord &a = fast->task("SYSTEM"), &b = general->task("SYSTEM");
    EXPECT_EQ(a.ip, b.ip) << c.name;
    EXPECT_EQ(a.block_depth, b.block_depth) << c.name;
    EXPECT_EQ(a.loop_depth, b.loop_depth) << c.name;
  }
}

TEST(Commands, BindReplacesASlotAlsoInLoadedFiles) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(".var x int\neval66\neval66\nquit\n"));
  h.vm.bind(Command::eval66, &counting_handler);
  h.frames(1);
  EXPECT_EQ(h.i("x"), 2);
}

// Handlers bound with a context: each slot and each machine hands its
// handler the context it was installed with, and a later plain bind drops
// it.
struct Tally {
  std::vector<std::string> seen;
};
int tally(Vm& vm, Tally& t) {
  t.seen.push_back(vm.command_name(vm.current_command()));
  return 0;
}

TEST(Commands, AHandlerReachesTheContextItWasBoundWith) {
  const char* body = ".var x int\neval66\neval67\neval66\nquit\n";
  ScriptHarness one, two;
  Tally first, second, other;
  ASSERT_TRUE(one.start(body));
  ASSERT_TRUE(two.start(body));
  one.vm.bind<&tally>(Command::eval66, first);
  one.vm.bind<&tally>(Command::eval67, second);
  two.vm.bind<&tally>(Command::eval66, other);
  one.frames(1);
  two.frames(1);
  EXPECT_EQ(first.seen, (std::vector<std::string>{"eval66", "eval66"}));
  EXPECT_EQ(second.seen, (std::vector<std::string>{"eval67"}));
  EXPECT_EQ(other.seen, (std::vector<std::string>{"eval66", "eval66"}));

  ScriptHarness three;
  Tally dropped;
  ASSERT_TRUE(three.start(body));
  three.vm.bind<&tally>(Command::eval66, dropped);
  three.vm.bind(Command::eval66, &counting_handler);
  three.frames(1);
  EXPECT_TRUE(dropped.seen.empty());
  EXPECT_EQ(three.i("x"), 2);
}

}  // namespace
}  // namespace kivra::vm::testing
