#include <gtest/gtest.h>

#include "vm/compiled/compiled_messages.h"
#include "vm/core/messages.h"
#include "vm_harness.h"

namespace kivra::vm::testing {
namespace {

using kbn::BodyArgument;
constexpr std::uint16_t X = 1000, Y = 1001, N = 1002;

Tokens eq(Tokens a, std::int64_t b) { return join({std::move(a), num(b)}, {'='}); }
Tokens lt(Tokens a, std::int64_t b) { return join({std::move(a), num(b)}, {'<'}); }
BodyArgument target(std::uint32_t ip) { return BodyArgument::jump_target(1, ip); }

// if (n = 1) x = 10 elif (n = 2) x = 20 else x = 30
TEST(Flow, IfElifElseTakesOneBranch) {
  for (auto [n, expected] : {std::pair{1, 10}, {2, 20}, {3, 30}}) {
    Harness h;
    h.declare_int(X);
    h.declare_int(N, n);
    Script s;
    s.cmd(Command::block_head, {arg(args::block_head::cond, eq(var(N), 1)), target(4), target(9)});  // 0
    s.let(var(X), num(10));                                    // 1
    s.cmd(Command::block_leave);                               // 2
    s.cmd(Command::nop);                                       // 3
    s.cmd(Command::block_branch, {arg(args::block_branch::cond, eq(var(N), 2)), target(7)});  // 4
    s.let(var(X), num(20));                                    // 5
    s.cmd(Command::block_leave);                               // 6
    s.cmd(Command::block_branch);                              // 7
    s.let(var(X), num(30));                                    // 8
    s.cmd(Command::block_end);                                 // 9
    s.stop();                                                  // 10
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(h.i(X), expected) << n;
    EXPECT_EQ(h.task("SYSTEM").block_depth, 0);
    EXPECT_TRUE(h.reporter.requests.empty());
  }
}

TEST(Flow, WhileRepeatsAndBreaksOutOfNestedBlocks) {
  Harness h;
  h.declare_int(X);
  h.declare_int(Y);
  Script s;
  s.cmd(Command::block_head, {arg(args::block_head::cond, lt(var(X), 5)), target(0), target(4)});  // 0 while x < 5
  s.let(var(X), num(1), 1);                                   // 1   x += 1
  s.cmd(Command::block_repeat);                               // 2   repeat
  s.cmd(Command::block_end);                                  // 3 ... never reached
  s.cmd(Command::block_end);                                  // 4 end
  s.cmd(Command::block_head, {arg(args::block_head::cond, num(1)), target(0), target(11)});  // 5 while 1
  s.let(var(Y), num(1), 1);                                   // 6   y += 1
  s.cmd(Command::block_head, {arg(args::block_head::cond, eq(var(Y), 3)), target(0), target(9)});  // 7   if y = 3
  s.cmd(Command::block_break, {arg(args::block_break::levels, num(2))});                           // 8     break 2
  s.cmd(Command::block_end);                                                                       // 9   end if
  s.cmd(Command::block_repeat);                                                                    // 10  repeat
  s.cmd(Command::block_end);                                                                       // 11 end while
  s.stop();                                                   // 12
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(X), 5);
  EXPECT_EQ(h.i(Y), 3);
  EXPECT_EQ(h.task("SYSTEM").block_depth, 0);
  EXPECT_TRUE(h.reporter.requests.empty());
}

// loop count { x += 1; if x = 7 break }  -> count 0, 3 and endless
TEST(Flow, CountedLoops) {
  for (auto [count, expected] : {std::pair{0, 0}, {3, 3}, {-1, 7}, {-5, 1}}) {
    Harness h;
    h.declare_int(X);
    Script s;
    s.cmd(Command::loop_head, {arg(args::loop_head::count, num(count)), target(6)});  // 0
    s.let(var(X), num(1), 1);                                   // 1
    s.cmd(Command::block_head, {arg(args::block_head::cond, eq(var(X), 7)), target(0), target(4)});  // 2
    s.cmd(Command::loop_break);                                                                      // 3
    s.cmd(Command::block_end);                                                                       // 4
    s.cmd(Command::nop);                                                                             // 5
    s.cmd(Command::loop_end);                                                                        // 6
    s.stop();                                                   // 7
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(h.i(X), expected) << count;
    EXPECT_EQ(h.task("SYSTEM").loop_depth, 0) << count;
    EXPECT_EQ(h.task("SYSTEM").block_depth, 0) << count;
    EXPECT_TRUE(h.reporter.requests.empty()) << count;
  }
}

TEST(Flow, BreakTwoLevelsLeavesBothLoopsAndContinueSkipsTheRest) {
  Harness h;
  h.declare_int(X);
  h.declare_int(Y);
  Script s;
  s.cmd(Command::loop_head, {arg(args::loop_head::count, num(3)), target(9)});  // 0 outer
  s.cmd(Command::loop_head, {arg(args::loop_head::count, num(3)), target(8)});  // 1   inner
  s.let(var(X), num(1), 1);                                    // 2     x += 1
  s.cmd(Command::block_head, {arg(args::block_head::cond, eq(var(X), 5)), target(0), target(5)});  // 3     if x = 5
  s.cmd(Command::loop_break, {arg(args::loop_break::levels, num(2))});                             // 4       break 2
  s.cmd(Command::block_end);                                                                       // 5     end
  s.cmd(Command::loop_continue);                                                                   // 6     continue
  s.let(var(Y), num(100), 1);                                  // 7     (skipped)
  s.cmd(Command::loop_end);                                    // 8   end inner
  s.cmd(Command::loop_end);                                    // 9 end outer
  s.let(var(Y), num(1), 1);                                    // 10
  s.stop();                                                    // 11
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(X), 5);
  EXPECT_EQ(h.i(Y), 1);
  EXPECT_EQ(h.task("SYSTEM").loop_depth, 0);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Flow, ConstructCommandsOutsideTheirConstructReport) {
  struct Case {
    Command command;
    std::vector<BodyArgument> args;
    int message;
  };
  const Case cases[] = {
      {Command::block_branch, {}, msg::outside_construct},
      {Command::block_leave, {}, msg::outside_construct},
      {Command::block_break, {}, msg::outside_construct},
      {Command::block_repeat, {arg(args::block_repeat::levels, num(2))}, msg::outside_construct},
      {Command::block_end, {}, msg::outside_construct},
      {Command::loop_break, {}, msg::outside_construct},
      {Command::loop_continue, {}, msg::outside_construct},
      {Command::loop_end, {}, msg::loop_end_outside},
      {Command::return_, {}, msg::outside_construct},  // a top-level return of the system task
      {Command::jump, {arg(args::jump::label, text("nowhere"))}, msg::label_not_found},
      {Command::unbound16, {}, msg::no_handler},
      {Command::unbound120, {}, msg::no_handler},
      {static_cast<Command>(200), {}, msg::no_handler},  // past the table
  };
  for (const auto& c : cases) {
    Harness h;
    Script s;
    s.cmd(c.command, c.args);
    s.stop();
    ASSERT_TRUE(h.start(s)) << int(c.command);  // unbound numbers load fine
    EXPECT_TRUE(h.reporter.requests.empty()) << int(c.command);
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{c.message}) << int(c.command);
    EXPECT_TRUE(h.vm.quit_requested());
  }
}

TEST(Flow, NestingDeeperThan63Reports) {
  Harness h;
  Script s;
  for (int k = 0; k < 64; ++k)
    s.cmd(Command::block_head, {arg(args::block_head::cond, num(1)), target(0), target(100)});
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::nesting_too_deep});
  EXPECT_EQ(h.task("SYSTEM").block_depth, 63);
}

// Signature word of a call or return.
std::uint16_t sig(int ints, int reals, int texts) {
  return static_cast<std::uint16_t>(((reals >> 2) & 7) | ints << 3 | texts << 9 | (reals & 3) << 14);
}

TEST(Flow, CallPassesParametersAndReturnGivesValues) {
  Harness h;
  h.declare_int(X);
  Script s;
  s.cmd(Command::call,
        {arg(args::call::label, text("F")), arg(args::call::i1, num(7)), arg(args::call::i3, num(9)),
         arg(args::call::r1, real(2.5)), arg(args::call::t1, text("hi"))},
        sig(3, 1, 2));                                                       // 0
  s.let(var(X), num(1));                                                     // 1
  s.wait_frames(1000);                                                       // 2
  s.yield();                                                                 // 3: F
  s.cmd(Command::return_,
        {arg(args::return_::i1, num(99)), arg(args::return_::r1, real(1.5), 2), arg(args::return_::t1, text("ret"))},
        sig(1, 1, 1));  // 4
  h.program.add_label("F", 0, 3);
  ASSERT_TRUE(h.start(s));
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
  EXPECT_EQ(h.i(X), 0);

  h.frames(1);
  EXPECT_EQ(t.call_depth, 0);
  EXPECT_EQ(h.i(X), 1);
  const CallFrame& caller = t.frame(0);
  EXPECT_EQ(caller.int_returns[0], 99);
  EXPECT_EQ(caller.int_return_counts.given[0], 1);
  EXPECT_DOUBLE_EQ(caller.real_returns[0], 1.5);
  EXPECT_EQ(caller.text_returns[0], "ret");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Flow, SignatureCountsAbove16AreClamped) {
  Harness h;
  Script s;
  s.cmd(Command::call, {arg(args::call::label, text("F"))}, sig(31, 31, 31));
  s.yield();  // F
  h.program.add_label("F", 0, 1);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.task("SYSTEM").frame(1).int_param_counts.count, 16);
  EXPECT_EQ(h.task("SYSTEM").frame(1).real_param_counts.count, 16);
  EXPECT_EQ(h.task("SYSTEM").frame(1).text_param_counts.count, 16);
}

// A callee that returns from inside its own block must not leave the
// caller's depth raised: 70 calls would pass the 63 limit otherwise.
TEST(Flow, ReturnRestoresTheCallersDepths) {
  Harness h;
  h.declare_int(X);
  Script s;
  s.cmd(Command::loop_head, {arg(args::loop_head::count, num(70)), target(4)});             // 0
  s.cmd(Command::block_head, {arg(args::block_head::cond, num(1)), target(0), target(3)});  // 1
  s.cmd(Command::call, {arg(args::call::label, text("G"))});                                // 2
  s.cmd(Command::block_end);                                    // 3 (reached via the 48 after return)
  s.cmd(Command::loop_end);                                     // 4
  s.stop();                                                     // 5
  s.cmd(Command::block_head, {arg(args::block_head::cond, num(1)), target(0), target(9)});  // 6: G
  s.cmd(Command::loop_head, {arg(args::loop_head::count, num(-1)), target(8)});             // 7
  s.cmd(Command::return_);                                                                  // 8
  s.cmd(Command::block_end);                                                                // 9
  h.program.add_label("G", 0, 6);
  ASSERT_TRUE(h.start(s));
  // The 48 at 3 is the block end of the if at 1 and the loop end at 4.
  h.frames(1);
  EXPECT_TRUE(h.reporter.requests.empty());
  EXPECT_EQ(h.task("SYSTEM").block_depth, 0);
  EXPECT_EQ(h.task("SYSTEM").loop_depth, 0);
}

TEST(Flow, JumpInsideACallAddsTheCallersDepths) {
  Harness h;
  Script s;
  s.cmd(Command::block_head, {arg(args::block_head::cond, num(1)), target(0), target(3)});  // 0
  s.cmd(Command::call, {arg(args::call::label, text("H"))});                                // 1
  s.cmd(Command::nop);                                                                      // 2
  s.cmd(Command::block_end);                                                                // 3
  s.cmd(Command::jump, {arg(args::jump::label, text("J"))});                                // 4: H
  s.wait_frames(1000);                                // 5: J
  h.program.add_label("H", 0, 4);
  h.program.add_label("J", 0, 5, 2, 1);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.task("SYSTEM").block_depth, 3);
  EXPECT_EQ(h.task("SYSTEM").loop_depth, 1);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Flow, AFileThatDoesNotLoadLeavesTheTaskWhereItWas) {
  // Label "far" lies in file 3, which the program lacks.
  const Command commands[] = {Command::jump, Command::call};
  static_assert(args::jump::label == args::call::label);
  for (int k = 0; k < 2; ++k) {
    Harness h;
    Script s;
    s.cmd(Command::block_head,
          {arg(args::block_head::cond, num(1)), BodyArgument::jump_target(args::block_head::next, 0),
           BodyArgument::jump_target(args::block_head::end, 3)});                                    // 0
    s.cmd(commands[k], {arg(args::jump::label, text("far"))});                                       // 1
    s.stop();                                                                                        // 2
    s.cmd(Command::block_end);                                                                       // 3
    h.program.add_label("far", 3, 0);
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{compiled::kMsgFileMissing}) << int(commands[k]);
    TaskRecord& t = h.task("SYSTEM");
    ASSERT_NE(t.code, nullptr);
    EXPECT_EQ(t.code->number, 0) << int(commands[k]);
    EXPECT_EQ(t.file, 0) << int(commands[k]);
    EXPECT_EQ(t.call_depth, 0) << int(commands[k]);
    EXPECT_EQ(t.block_depth, 1) << int(commands[k]);
    EXPECT_EQ(t.ip, 2u) << int(commands[k]);
  }
}

// A jump, call or return into another file that lands on the position the
// next instruction of the old file would have had must run the new file's.
TEST(Flow, LandingOnTheSamePositionInAnotherFileRunsTheOtherFile) {
  struct Case {
    Command command;
    const char* label;
    std::int64_t x;
  };
  const Case cases[] = {
      {Command::jump, "C", 7},   // jump to file 1 at 1
      {Command::call, "R", 10},  // call file 1 at 0, whose return comes back to file 0 at 1
  };
  for (const Case& c : cases) {
    Harness h;
    h.declare_int(X);
    Script main;
    main.cmd(c.command, {arg(args::jump::label, text(c.label))});  // 0
    main.let(var(X), num(10), 1);                  // 1
    main.stop();                                   // 2
    Script other;
    other.cmd(Command::return_);  // 0: R
    other.let(var(X), num(7));  // 1: C
    other.stop();               // 2
    h.program.add_file(1, "other", other.build());
    h.program.add_label("C", 1, 1);
    h.program.add_label("R", 1, 0);
    ASSERT_TRUE(h.start(main));
    h.frames(1);
    EXPECT_TRUE(h.reporter.requests.empty()) << c.label;
    EXPECT_EQ(h.i(X), c.x) << c.label;
  }
}

TEST(Flow, BreakMayNotLeaveTheCalledCode) {
  Harness h;
  Script s;
  s.cmd(Command::block_head, {arg(args::block_head::cond, num(1)), target(0), target(2)});  // 0
  s.cmd(Command::call, {arg(args::call::label, text("K"))});                                // 1
  s.cmd(Command::block_end);                                                                // 2
  s.cmd(Command::block_break);                                                              // 3: K
  h.program.add_label("K", 0, 3);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::outside_construct});
}

TEST(Flow, JumpResolvesConstantAndComputedLabels) {
  Harness h;
  h.declare_int(X);
  h.declare(Y, type_text);
  Script s;
  s.cmd(Command::jump, {arg(args::jump::label, text("A"))});  // 0 resolved at load
  s.stop();                                                   // 1
  s.let_text(var(Y), text("B"));                              // 2: A
  s.cmd(Command::jump, {arg(args::jump::label, var(Y), 3)});  // 3 computed
  s.stop();                                                   // 4
  s.let(var(X), num(5));                                      // 5: B
  s.stop();                                                   // 6
  h.program.add_label("A", 0, 2);
  h.program.add_label("B", 0, 5);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(X), 5);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Flow, LabelExistsStoresOneOrZero) {
  Harness h;
  h.declare_int(X, 5);
  h.declare_int(Y, 5);
  Script s;
  s.cmd(Command::label_exists, {arg(args::label_exists::label, text("SYSTEM_START")),
                                arg(args::label_exists::var, var(X)), arg(args::label_exists::test, num(1))});
  s.cmd(Command::label_exists, {arg(args::label_exists::label, text("missing")), arg(args::label_exists::var, var(Y)),
                                arg(args::label_exists::test, num(1))});
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(X), 1);
  EXPECT_EQ(h.i(Y), 0);
}

TEST(Flow, PositionPastTheFileIsAFatalReport) {
  // Running on off the end, and jumping past it (a false block head whose
  // target lies beyond the file, with the fast and the general handler).
  struct Case {
    const char* name;
    bool jump;
    bool general;
    std::int64_t position;
  };
  for (const Case& c : {Case{"running on", false, false, 1}, Case{"a jump", true, false, 9},
                        Case{"a jump, general handler", true, true, 9}}) {
    Harness h;
    Script s;
    if (c.jump)
      s.cmd(Command::block_head,
            {arg(args::block_head::cond, num(0)), BodyArgument::jump_target(args::block_head::next, 9),
             BodyArgument::jump_target(args::block_head::end, 9)});
    else
      s.cmd(Command::nop);  // no end: the task runs off the end of the file
    ASSERT_TRUE(h.start(s));
    if (c.general) h.vm.bind(Command::block_head, &commands::block_head);
    h.frames(1);
    ASSERT_EQ(h.numbers(), std::vector<int>{msg::bad_position}) << c.name;
    EXPECT_TRUE(h.reporter.requests[0].fatal) << c.name;
    EXPECT_EQ(h.reporter.requests[0].args, (std::vector<ReportArg>{std::string("main"), c.position})) << c.name;
    EXPECT_EQ(h.task("SYSTEM").ip, c.position) << c.name;
    EXPECT_TRUE(h.vm.quit_requested()) << c.name;
  }
}

TEST(Flow, EngineSwitches) {
  Harness h;
  h.declare_int(X);
  Script s;
  s.cmd(Command::frame_rate, {arg(args::frame_rate::fps, num(0)), arg(args::frame_rate::skip, num(1))});
  s.cmd(Command::command_options,
        {arg(args::command_options::option1, num(0)), arg(args::command_options::option121, num(0x105))});
  s.cmd(Command::quit, {arg(args::quit::restart, num(1))});
  s.let(var(X), num(1));  // the end stops the turn before this
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(X), 0);
  EXPECT_EQ(h.task("SYSTEM").ip, 3u);
  EXPECT_EQ(h.vm.frame().frames_per_second, 1);
  EXPECT_TRUE(h.vm.frame().frame_skip_allowed);
  EXPECT_EQ(h.vm.shared().option_flags[1], 0);
  EXPECT_EQ(h.vm.shared().option_flags[121], 5);
  EXPECT_EQ(h.vm.shared().option_flags[2], 1);
  EXPECT_TRUE(h.vm.quit_requested());
  EXPECT_TRUE(h.vm.requests().restart_engine);
  EXPECT_TRUE(h.reporter.requests.empty());

  Harness fast;
  Script f;
  f.cmd(Command::frame_rate, {arg(args::frame_rate::fps, num(100000))});
  f.stop();
  ASSERT_TRUE(fast.start(f));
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
    Harness h;
    h.program.mutable_commands().commands[slot(Command::eval66)].arguments = {{"x", compiled::kKindInteger, c.check}};
    Script s;
    s.cmd(Command::eval66, {arg(args::eval66::p0, num(c.value))});
    s.stop();
    ASSERT_TRUE(h.start(s));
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

  Harness noop;
  Script s;
  s.cmd(Command::nop, {arg(0, Tokens{'Q', 0, 0})});  // a broken expression nobody reads
  s.cmd(Command::nop9, {arg(0, Tokens{'Q', 0, 0})});
  s.stop();
  ASSERT_TRUE(noop.start(s));
  noop.frames(1);
  EXPECT_TRUE(noop.reporter.requests.empty());
}

int counting_handler(Vm& vm) {
  vm.variables()[1000].integers[0] += 1;
  return 0;
}

TEST(Commands, FastAssignmentAndBlockHeadsGiveTheGeneralResults) {
  // Each script runs twice: with the handlers chosen at load (the fast
  // forms where arguments allow) and with the general handlers bound back.
  constexpr std::uint16_t I = 1000, R = 1001, T = 1002, ARR = 1003, E = 1004;
  auto prepare = [](Harness& h) {
    h.declare_int(I, 7);
    h.declare(R, type_real, {}, 3);
    h.declare(T, type_text);
    h.declare(ARR, type_integer, {3}, 4);
    h.declare(E, type_integer, {3}, 0);
  };
  auto body = [] {
    Script s;
    s.let(var(I), join({var(I), num(3)}, {'*'}), 1);          // 0  += 21
    s.let(var(I), var(R), 3);                                  // 1  *= 3 (a real read)
    s.let(var(I), num(0), 4);                                  // 2  /= 0 leaves it
    s.let(var(ARR), num(9), 0);                                // 3  H names element 0
    s.let(element(E, {2}), join({var(ARR), num(1)}, {'+'}));   // 4  an element: general
    s.let(var(R), num(5), 1, 2);                               // 5  real target: general
    s.cmd(Command::block_head, {arg(args::block_head::cond, join({var(I), num(84)}, {'='})),
                                BodyArgument::jump_target(args::block_head::next, 0),
                                BodyArgument::jump_target(args::block_head::end, 8)});  // 6
    s.let(var(ARR), num(1), 1);                                // 7  taken
    s.cmd(Command::block_end);                                 // 8
    s.cmd(Command::block_head,
          {arg(args::block_head::cond, var(R)), BodyArgument::jump_target(args::block_head::next, 0),
           BodyArgument::jump_target(args::block_head::end, 11)});  // 9  a real condition
    s.let(var(ARR), num(100), 1);                              // 10
    s.cmd(Command::block_end);                                 // 11
    s.cmd(Command::block_head,
          {arg(args::block_head::cond, num(0)), BodyArgument::jump_target(args::block_head::next, 0),
           BodyArgument::jump_target(args::block_head::end, 14)});  // 12 not taken
    s.let(var(ARR), num(1000), 1);                             // 13
    s.cmd(Command::block_end);                                 // 14
    s.let(var(I), var(T), 1);                                  // 15 a text value: declines
    s.stop();                                                  // 16
    return s;
  };
  Harness fast, general;
  prepare(fast);
  prepare(general);
  ASSERT_TRUE(fast.start(body()));
  ASSERT_TRUE(general.start(body()));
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
  for (const std::uint16_t n : {I, ARR, E})
    EXPECT_EQ(fast.vm.variables()[n].integers, general.vm.variables()[n].integers) << n;
  EXPECT_EQ(fast.r(R), general.r(R));
  EXPECT_EQ(fast.i(I), 84);
  EXPECT_EQ(fast.vm.variables()[ARR].integers, (std::vector<std::int64_t>{110, 4, 4}));
  EXPECT_EQ(fast.i(E, 2), 10);
  EXPECT_EQ(fast.numbers(), general.numbers());
  EXPECT_TRUE(fast.reporter.requests.empty());
}

TEST(Commands, IntegerChainsGiveTheGeneralResults) {
  // Values and conditions of the shapes the chain form takes (and a few
  // just past it), each run with the handlers chosen at load and with the
  // general handlers; the variables and reports must agree.
  constexpr std::uint16_t I = 1000, J = 1001, K = 1002, MIN = 1003, R = 1004, T = 1005, OUT = 1006,
                          UNDECLARED = 1050;
  struct Case {
    const char* name;
    Tokens value;
    std::uint8_t op;
    bool both_known = false;  // a block head with its operators chosen at load
  };
  // a b op: chains are built link by link.
  auto L = [](Tokens a, Tokens b, char op) { return join({std::move(a), std::move(b)}, {op}); };
  const std::vector<Case> cases = {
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
  std::vector<Case> table = cases;
  std::vector<std::string> names;
  names.reserve(128);
  const std::int64_t operands[] = {0, -1, 4, 9}, bounds[] = {0, 1, 2, 9};
  int k = 0;
  for (const char op : {'\0', '+', '-', '*', '/', '%', 'A', 'O', '^'}) {
    for (const char compare : {'=', '!', '<', '>', 'S', 'Z'}) {
      const std::int64_t a = operands[k % 4], b = bounds[(k / 4) % 4];
      ++k;
      Tokens head = op ? L(var(I), num(a), op) : var(I);
      names.push_back(std::string(op ? 1 : 0, op) + " " + std::to_string(a) + " " + compare + " " +
                      std::to_string(b));
      table.push_back({names.back().c_str(), L(std::move(head), num(b), compare), 1, true});
    }
  }
  // Division and remainder by other literals (the plain operators), with
  // negative dividends and divisors and the minimum among them.
  for (const char op : {'/', '%'}) {
    for (const std::int64_t d : {std::int64_t{3}, std::int64_t{-3}, std::int64_t{2}, int64_min}) {
      for (const std::uint16_t v : {I, J, MIN}) {
        names.push_back(std::string("var") + std::to_string(v) + " " + op + " " + std::to_string(d));
        table.push_back({names.back().c_str(), L(L(var(v), num(d), op), num(-2), '<'), 1, true});
        names.push_back(names.back() + " = 1");
        table.push_back({names.back().c_str(), L(L(var(v), num(d), op), num(1), '='), 2, true});
      }
    }
  }
  for (const Case& c : table) {
    auto body = [&] {
      Script s;
      s.let(var(OUT), c.value, c.op);                                         // 0
      s.let(var(I), join({var(I), num(2)}, {'+'}), 0);                        // 1
      s.cmd(Command::block_head,
            {arg(args::block_head::cond, c.value), BodyArgument::jump_target(args::block_head::next, 0),
             BodyArgument::jump_target(args::block_head::end, 4)});           // 2
      s.let(var(K), num(100), 1);                                             // 3
      s.cmd(Command::block_end);                                              // 4
      s.stop();                                                               // 5
      return s;
    };
    auto prepare = [](Harness& h) {
      h.declare_int(I, 7);
      h.declare_int(J, -4);
      h.declare_int(K, 3);
      h.declare_int(MIN, int64_min);
      h.declare(R, type_real, {}, 2);
      h.declare(T, type_text);
      h.declare_int(OUT, 11);
    };
    Harness fast, general;
    prepare(fast);
    prepare(general);
    ASSERT_TRUE(fast.start(body())) << c.name;
    ASSERT_TRUE(general.start(body())) << c.name;
    if (c.both_known) {
      const Handler head = fast.task("SYSTEM").code->handler(2);
      EXPECT_TRUE(commands::is_fast_block_head(head) && head != &commands::block_head_fast) << c.name;
    }
    general.vm.bind(Command::assign, &commands::assign);
    general.vm.bind(Command::block_head, &commands::block_head);
    fast.frames(1);
    general.frames(1);
    for (const std::uint16_t n : {I, J, K, MIN, OUT})
      EXPECT_EQ(fast.vm.variables()[n].integers, general.vm.variables()[n].integers) << c.name << " " << n;
    EXPECT_EQ(fast.numbers(), general.numbers()) << c.name;
  }
}

TEST(Commands, FastHandlersFollowVariablesThatAreDeclaredAgain) {
  // The faster handlers reach their variables by pointer; declaring one
  // again with another type or shape moves its storage, and the next run
  // of the same instruction must see the new one.
  constexpr std::uint16_t I = 1000, J = 1001;
  Script s;
  s.cmd(Command::loop_head,
        {arg(args::loop_head::count, num(3)), BodyArgument::jump_target(args::loop_head::end, 4)});  // 0
  s.let(var(I), join({var(J), num(10)}, {'*'}), 1);               // 1  I += J * 10
  s.let(var(J), num(1), 1);                                       // 2  J += 1
  s.cmd(Command::dim_int,
        {arg(args::dim_int::var, element(J, {4})), arg(args::dim_int::value, num(5))});  // 3  J: four elements of 5
  s.cmd(Command::loop_end);                                                              // 4
  s.cmd(Command::dim_real,
        {arg(args::dim_real::var, var(J)), arg(args::dim_real::value, real(2.75), 2)});  // 5  J: a real
  s.let(var(I), var(J), 1);                                       // 6  I += 2
  s.let(var(J), num(1), 1);                                       // 7  a real target: general
  s.stop();                                                       // 8
  auto run = [&](bool general) {
    auto h = std::make_unique<Harness>();
    h->declare_int(I, 0);
    h->declare_int(J, 2);
    EXPECT_TRUE(h->start(s));
    if (general) h->vm.bind(Command::assign, &commands::assign);
    h->frames(1);
    return h;
  };
  auto fast = run(false), general = run(true);
  EXPECT_TRUE(commands::is_fast_assignment(fast->task("SYSTEM").code->handler(1)));
  // 2*10, then 5*10 twice from the redeclared array, then the real 2.75
  // truncated.
  EXPECT_EQ(fast->i(I), 20 + 50 + 50 + 2);
  EXPECT_EQ(fast->vm.variables()[J].reals, (std::vector<double>{3.75}));
  EXPECT_EQ(fast->i(I), general->i(I));
  EXPECT_EQ(fast->vm.variables()[J].reals, general->vm.variables()[J].reals);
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
    Script s;
    s.cmd(Command::loop_head, {arg(args::loop_head::count, num(c.count)), target(11)});  // 0 outer
    s.cmd(Command::loop_head, {arg(args::loop_head::count, num(2)), target(10)});        // 1   inner
    s.let(var(X), num(1), 1);                                        // 2     x += 1
    s.cmd(Command::block_head,
          {arg(args::block_head::cond, eq(var(X), c.stop_at)), target(0), target(5)});               // 3   if x = stop
    s.cmd(Command::loop_break, {arg(args::loop_break::levels, num(2))});                             // 4       break 2
    s.cmd(Command::block_end);                                                                       // 5     end
    s.cmd(Command::nop);                                                                             // 6
    s.cmd(Command::block_head, {arg(args::block_head::cond, lt(var(X), 3)), target(0), target(9)});  // 7     if x < 3
    s.cmd(Command::loop_continue);                                                                   // 8       continue
    s.cmd(Command::block_end);                                                                       // 9     end
    s.cmd(Command::loop_end);                                                                        // 10  end inner
    s.cmd(Command::loop_end);                                                                        // 11 end outer
    s.let(var(Y), var(X), 0);                                        // 12
    s.cmd(Command::loop_end);                                        // 13 no loop open
    s.stop();                                                        // 14
    auto run = [&](bool general) {
      auto h = std::make_unique<Harness>();
      h->declare_int(X);
      h->declare_int(Y);
      EXPECT_TRUE(h->start(s)) << c.name;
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
    EXPECT_EQ(fast->i(X), general->i(X)) << c.name;
    EXPECT_EQ(fast->i(Y), general->i(Y)) << c.name;
    EXPECT_EQ(fast->numbers(), general->numbers()) << c.name;
    EXPECT_EQ(fast->numbers(), std::vector<int>{msg::loop_end_outside}) << c.name;
    const TaskRecord &a = fast->task("SYSTEM"), &b = general->task("SYSTEM");
    EXPECT_EQ(a.ip, b.ip) << c.name;
    EXPECT_EQ(a.block_depth, b.block_depth) << c.name;
    EXPECT_EQ(a.loop_depth, b.loop_depth) << c.name;
  }
}

TEST(Commands, LoopEndWithItsBodyOutsideTheFileReportsThePosition) {
  // A loop opened near the end of one file and ended in a called, shorter
  // file: its body lies past that file, with the quick form and without.
  for (const bool general : {false, true}) {
    Harness h;
    Script main;
    for (int k = 0; k < 5; ++k) main.cmd(Command::nop);                              // 0-4
    main.cmd(Command::loop_head, {arg(args::loop_head::count, num(3)), target(7)});  // 5: the body is 6
    main.cmd(Command::call, {arg(args::call::label, text("L"))});                    // 6
    main.stop();                                   // 7
    Script other;
    other.cmd(Command::loop_end);  // 0: L
    other.stop();   // 1
    h.program.add_file(1, "other", other.build());
    h.program.add_label("L", 1, 0);
    ASSERT_TRUE(h.start(main));
    if (general) h.vm.bind(Command::loop_end, &commands::loop_end);
    h.frames(1);
    ASSERT_EQ(h.numbers(), std::vector<int>{msg::bad_position}) << general;
    EXPECT_EQ(h.reporter.requests[0].args, (std::vector<ReportArg>{std::string("other"), std::int64_t{6}}))
        << general;
    EXPECT_EQ(h.task("SYSTEM").ip, 6u) << general;
  }
}

TEST(Commands, BindReplacesASlotAlsoInLoadedFiles) {
  Harness h;
  h.declare_int(X);
  Script s;
  s.cmd(Command::eval66);
  s.cmd(Command::eval66);
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.vm.bind(Command::eval66, &counting_handler);
  h.frames(1);
  EXPECT_EQ(h.i(X), 2);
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
  Harness one, two;
  Tally first, second, other;
  Script s;
  s.cmd(Command::eval66);
  s.cmd(Command::eval67);
  s.cmd(Command::eval66);
  s.stop();
  ASSERT_TRUE(one.start(s));
  ASSERT_TRUE(two.start(s));
  one.vm.bind<&tally>(Command::eval66, first);
  one.vm.bind<&tally>(Command::eval67, second);
  two.vm.bind<&tally>(Command::eval66, other);
  one.frames(1);
  two.frames(1);
  EXPECT_EQ(first.seen, (std::vector<std::string>{"eval66", "eval66"}));
  EXPECT_EQ(second.seen, (std::vector<std::string>{"eval67"}));
  EXPECT_EQ(other.seen, (std::vector<std::string>{"eval66", "eval66"}));

  Harness three;
  Tally dropped;
  three.declare_int(X);
  ASSERT_TRUE(three.start(s));
  three.vm.bind<&tally>(Command::eval66, dropped);
  three.vm.bind(Command::eval66, &counting_handler);
  three.frames(1);
  EXPECT_TRUE(dropped.seen.empty());
  EXPECT_EQ(three.i(X), 2);
}

}  // namespace
}  // namespace kivra::vm::testing
