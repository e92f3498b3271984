#include <gtest/gtest.h>

#include "vm/core/messages.h"
#include "vm/core/task_state_text.h"
#include "vm_harness.h"

namespace kivra::vm::testing {
namespace {

constexpr Command kLog = Command::eval66;

// eval66 logs "task@frame" in these tests.
std::vector<std::string>* g_log = nullptr;
int log_handler(Vm& vm) {
  g_log->push_back(vm.current_task_node()->name() + "@" + std::to_string(vm.timers().frame_counter));
  return 0;
}

struct TaskHarness : Harness {
  std::vector<std::string> log;
  TaskHarness() {
    g_log = &log;
    vm.bind(kLog, &log_handler);
  }
  ~TaskHarness() { g_log = nullptr; }
};

// create task `path` at `label` with key `key`.
std::size_t create(Script& s, std::string_view path, std::string_view label, std::int64_t key) {
  return s.cmd(Command::task, {arg(args::task::path, text(path)), arg(args::task::order, num(key)),
                               arg(args::task::label, text(label))});
}

TEST(Tasks, HigherKeysRunFirstAndEqualKeysInReverseOfCreation) {
  TaskHarness h;
  Script s;
  create(s, "a", "T", 5);  // 0
  create(s, "b", "T", 1);  // 1
  create(s, "c", "T", 5);  // 2
  s.cmd(kLog);             // 3
  s.wait_frames(1000);     // 4
  s.cmd(kLog);             // 5: T
  s.yield();               // 6
  s.cmd(Command::jump, {arg(args::jump::label, text("T"))});  // 7
  h.program.add_label("T", 0, 5);
  ASSERT_TRUE(h.start(s));
  h.frames(2);
  // Newcomers below the creator run in the same walk.
  EXPECT_EQ(h.log, (std::vector<std::string>{"SYSTEM@1", "c@1", "a@1", "b@1", "c@2", "a@2", "b@2"}));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Tasks, EndingTasksDuringAWalk) {
  TaskHarness h;
  Script s;
  create(s, "A", "LA", 50);        // 0
  create(s, "B", "LB", 10);        // 1
  s.wait_frames(1000);             // 2
  s.cmd(kLog);                     // 3: LA
  s.yield();                       // 4
  s.cmd(Command::end_task, {arg(args::end_task::path, text("B"))});  // 5  ends a lower task before its turn
  s.cmd(kLog);                     // 6
  s.cmd(Command::end_task);        // 7  ends itself: the turn ends at once
  s.cmd(kLog);                     // 8
  s.cmd(kLog);                     // 9: LB
  s.yield();                       // 10
  s.cmd(Command::jump, {arg(args::jump::label, text("LB"))});  // 11
  h.program.add_label("LA", 0, 3);
  h.program.add_label("LB", 0, 9);
  ASSERT_TRUE(h.start(s));
  h.frames(3);
  EXPECT_EQ(h.log, (std::vector<std::string>{"A@1", "B@1", "A@2"}));
  EXPECT_EQ(trees::find(h.vm.task_root(), "A", trees::Kind::leaf), nullptr);
  EXPECT_EQ(trees::find(h.vm.task_root(), "B", trees::Kind::leaf), nullptr);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Tasks, ReKeyingItselfBelowTheCursorDoesNotRunTwice) {
  TaskHarness h;
  Script s;
  create(s, "A", "LA", 50);                            // 0
  create(s, "B", "LB", 10);                            // 1
  s.wait_frames(1000);                                 // 2
  s.cmd(kLog);                                         // 3: LA
  s.cmd(Command::task, {arg(args::task::path, text("A")), arg(args::task::order, num(5))});  // 4  now below B
  s.yield();                                           // 5
  s.cmd(kLog);                                         // 6
  s.wait_frames(1000);                                 // 7
  s.cmd(kLog);                                         // 8: LB
  s.wait_frames(1000);                                 // 9
  h.program.add_label("LA", 0, 3);
  h.program.add_label("LB", 0, 8);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  // A's one-frame wait would expire when the walk reached it at its new
  // key: its turn in this walk is over all the same.
  EXPECT_EQ(h.log, (std::vector<std::string>{"A@1", "B@1"}));
  h.frames(1);
  EXPECT_EQ(h.log, (std::vector<std::string>{"A@1", "B@1", "A@2"}));
  EXPECT_EQ(h.task("A").ip, 8u);
}

// eval67 logs how many ended tasks wait to be freed.
int pending_handler(Vm& vm) {
  g_log->push_back("pending " + std::to_string(vm.ended_tasks_pending()));
  return 0;
}

TEST(Tasks, EndedTasksAreFreedOnceTheFramesWalksAreDone) {
  TaskHarness h;
  h.vm.bind(Command::eval67, &pending_handler);
  Script s;
  create(s, "E", "LE", 50);  // 0
  create(s, "L", "LL", 10);  // 1
  s.wait_frames(1000);       // 2
  s.cmd(Command::end_task);  // 3: LE ends itself
  s.cmd(Command::eval67);    // 4: LL
  s.wait_frames(1000);       // 5
  h.program.add_label("LE", 0, 3);
  h.program.add_label("LL", 0, 4);
  ASSERT_TRUE(h.start(s));
  for (int f = 0; f < 3; ++f) {
    h.frames(1);
    EXPECT_EQ(h.vm.ended_tasks_pending(), 0u);
  }
  EXPECT_EQ(h.log, std::vector<std::string>{"pending 1"});
  EXPECT_EQ(trees::find(h.vm.task_root(), "E", trees::Kind::leaf), nullptr);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Tasks, EndTaskFailures) {
  struct Case {
    const char* path;  // null: the current task (SYSTEM)
    int message;
  };
  const Case cases[] = {{"SYSTEM", msg::system_task},
                        {":SYSTEM", msg::system_task},
                        {"./SYSTEM", msg::system_task},
                        {nullptr, msg::system_task},
                        {"nosuch", msg::no_such_task},
                        {"a b/c", trees::msg_space_in_path}};
  for (const auto& c : cases) {
    Harness h;
    Script s;
    if (c.path)
      s.cmd(Command::end_task, {arg(args::end_task::path, text(c.path))});
    else
      s.cmd(Command::end_task);
    s.stop();
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{c.message}) << (c.path ? c.path : "(current)");
    EXPECT_NE(h.vm.system_task()->parent(), nullptr);
  }
}

TEST(Tasks, TopLevelReturnEndsAnOrdinaryTask) {
  TaskHarness h;
  Script s;
  create(s, "r", "R", 1);  // 0
  s.wait_frames(1000);     // 1
  s.cmd(Command::return_);  // 2: R
  s.cmd(kLog);             // 3
  h.program.add_label("R", 0, 2);
  ASSERT_TRUE(h.start(s));
  h.frames(2);
  EXPECT_TRUE(h.log.empty());
  EXPECT_EQ(trees::find(h.vm.task_root(), "r", trees::Kind::leaf), nullptr);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Tasks, CreateRefusalsAndKeyOperators) {
  struct Case {
    std::vector<BodyArgument> args;
    int message;
  };
  const Case cases[] = {
      {{arg(args::task::path, text("g/"))}, msg::task_group_named},
      {{arg(args::task::path, text("missing"))}, msg::no_such_task},
      {{arg(args::task::path, text("t")), arg(args::task::label, text("nolabel"))}, msg::label_not_found},
      {{arg(args::task::path, text("nogroup/t")), arg(args::task::label, text("T"))}, trees::msg_group_missing},
  };
  for (const auto& c : cases) {
    Harness h;
    Script s;
    s.cmd(Command::task, c.args);
    s.stop();
    s.stop();  // T
    h.program.add_label("T", 0, 2);
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{c.message});
  }

  // Operators on the key of an existing task: = += -= *= /= with minimum 1.
  struct KeyCase {
    std::uint8_t op;
    std::int64_t value;
    std::int64_t key;  // from 10
  };
  const KeyCase keys[] = {{0, 3, 3}, {1, 5, 15}, {2, 20, 1}, {3, -2, 1}, {3, 3, 30}, {4, 4, 2}, {4, 0, 10}, {4, 20, 1}};
  for (const auto& k : keys) {
    Harness h;
    Script s;
    create(s, "t", "T", 10);                                                 // 0
    s.cmd(Command::task, {arg(args::task::path, text("t")), arg(args::task::order, num(k.value), 1, k.op)});  // 1
    s.wait_frames(1000);                                                     // 2
    s.wait_frames(1000);                                                     // 3: T
    h.program.add_label("T", 0, 3);
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(trees::find(h.vm.task_root(), "t", trees::Kind::leaf)->key(), k.key)
        << int(k.op) << " " << k.value;
  }
}

TEST(Tasks, CreateSetsParametersEnableBytesAndRestartsClean) {
  TaskHarness h;
  Script s;
  s.cmd(Command::task, {arg(args::task::path, text("p")), arg(args::task::i1, num(11)), arg(args::task::i10, num(20)),
                        arg(args::task::r1, num(3)), arg(args::task::label, text("P"))});  // 0
  s.yield();                                                                  // 1
  s.cmd(Command::task, {arg(args::task::path, text("p")), arg(args::task::enabled2, num(0)),
                        arg(args::task::label, text("P"))});                  // 2 restart, disabled
  s.wait_frames(1000);                                                        // 3
  s.cmd(Command::block_head, {arg(args::block_head::cond, num(1)), BodyArgument::jump_target(args::block_head::next, 0),
                              BodyArgument::jump_target(args::block_head::end, 7)});  // 4: P
  s.cmd(kLog);                                                                // 5
  s.wait_frames(1000);                                                        // 6
  s.cmd(Command::block_end);                                                  // 7
  h.program.add_label("P", 0, 4);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  TaskRecord& p = h.task("p");
  EXPECT_EQ(p.int_params[0], 11);
  EXPECT_EQ(p.int_params[9], 20);
  EXPECT_DOUBLE_EQ(p.real_params[0], 3.0);
  EXPECT_EQ(p.block_depth, 1);
  EXPECT_EQ(h.log, std::vector<std::string>{"p@1"});
  h.frames(1);
  EXPECT_EQ(p.int_params[0], 0);  // cleared by the restart
  EXPECT_EQ(p.enabled2, 0);
  EXPECT_EQ(p.block_depth, 0);    // the label's depth, not the one left open
  EXPECT_EQ(p.ip, 4u);
  EXPECT_EQ(h.log.size(), 1u);
}

TEST(Tasks, RunNowWithAResumeKeyRunsTheNewcomerThisFrame) {
  TaskHarness h;
  Script s;
  create(s, "hi", "H", 500);                                       // 0
  s.cmd(Command::task, {arg(args::task::path, text("hi")), arg(args::task::run_now, num(1)),
                        arg(args::task::order, num(500)), arg(args::task::label, text("H"))});  // 1 restart now
  s.wait_frames(1000);                                             // 2
  s.cmd(kLog);                                                     // 3: H
  s.wait_frames(1000);                                             // 4
  h.program.add_label("H", 0, 3);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.log, std::vector<std::string>{"hi@1"});
  h.frames(1);
  EXPECT_EQ(h.log.size(), 1u);
}

TEST(Tasks, AResumeKeyNoTaskReachesDoesNotFreezeLaterWalks) {
  TaskHarness h;
  Script s;
  s.cmd(Command::task,
        {arg(args::task::run_now, num(1)), arg(args::task::order, num(-5))});  // 0 resume below every key
  s.cmd(kLog);                                      // 1
  s.yield();                                        // 2
  s.cmd(kLog);                                      // 3
  s.wait_frames(1000);                              // 4
  ASSERT_TRUE(h.start(s));
  h.frames(3);
  EXPECT_EQ(h.log, (std::vector<std::string>{"SYSTEM@1", "SYSTEM@2"}));
}

TEST(Tasks, WaitsByFramesAndByTimeAcrossTheClockWrap) {
  TaskHarness h;
  h.clock = 0xFFFFFE00u;
  Script s;
  s.cmd(kLog);          // 0
  s.wait_frames(2);     // 1
  s.cmd(kLog);          // 2
  s.wait_frames(0);     // 3 does not end the turn
  s.wait_ms(0);         // 4
  s.wait_ms(0x180);     // 5 across the wrap of the 32-bit clock
  s.cmd(kLog);          // 6
  s.wait_frames(1000);  // 7
  ASSERT_TRUE(h.start(s));
  for (int f = 0; f < 8; ++f) {
    h.frames(1);
    h.clock += 0x80;
  }
  // Frame 1 logs; frame 3 logs at 0xFFFFFF00 and waits until 0x80, past
  // the wrap, which the clock reaches in frame 6 (an unsigned "at or past"
  // test would let it run in frame 4).
  EXPECT_EQ(h.log, (std::vector<std::string>{"SYSTEM@1", "SYSTEM@3", "SYSTEM@6"}));

  // A wait whose end lands exactly on 0 (the mark of "no wait") waits
  // until 1 instead.
  TaskHarness z;
  z.clock = 0xFFFFFF00u;
  Script zs;
  zs.wait_ms(0x100);     // 0
  zs.cmd(kLog);          // 1
  zs.wait_frames(1000);  // 2
  ASSERT_TRUE(z.start(zs));
  z.frames(1);
  EXPECT_EQ(z.task("SYSTEM").wait_until, 1u);
  for (int f = 0; f < 3; ++f) {
    z.clock += 0x80;
    z.frames(1);
  }
  EXPECT_EQ(z.log, std::vector<std::string>{"SYSTEM@4"});
}

TEST(Tasks, FrameAndTimeWaitsMustBothExpire) {
  TaskHarness h;
  Script s;
  s.cmd(kLog);
  s.yield();
  s.cmd(kLog);
  s.wait_frames(1000);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  TaskRecord& t = h.task("SYSTEM");
  t.wait_frames = 1;
  t.wait_until = h.clock + 100;
  h.frames(3);
  EXPECT_EQ(h.log.size(), 1u);
  h.clock += 100;
  h.frames(1);
  EXPECT_EQ(h.log.size(), 2u);
}

TEST(Tasks, PausedTasksWaitAndTimersSkipThePause) {
  TaskHarness h;
  int polls = 0;
  h.window_active = [&] { return ++polls > 3; };  // inactive for three polls
  h.vm.timers().run_while_inactive = false;
  h.vm.timers().time_base_runs = {1, 0, 1, 0};
  Script s;
  s.cmd(kLog);
  s.cmd(kLog);
  s.wait_frames(1000);
  ASSERT_TRUE(h.start(s));
  h.vm.check_activation();
  EXPECT_TRUE(h.vm.paused());
  h.frames(1);
  EXPECT_FALSE(h.vm.paused());
  // The instruction due when the pause began runs once it ends, in the
  // same turn; two 10 ms sleeps passed meanwhile.
  EXPECT_EQ(h.log, (std::vector<std::string>{"SYSTEM@1", "SYSTEM@1"}));
  EXPECT_EQ(h.vm.timers().time_bases, (std::array<std::uint32_t, 4>{20, 0, 20, 0}));
}

TEST(Tasks, DebugEscapeAsksOnceTheMouseVisitedAllFourCorners) {
  // The mouse sits in the next corner at every poll (one per 1024
  // instructions); the fourth poll has seen them all and asks.
  for (const bool yes : {true, false}) {
    Harness h;
    h.declare_int(1000);
    h.vm.debug().enabled = true;
    int polls = 0, asked = 0;
    h.desktop_mouse = [&]() -> std::optional<std::pair<int, int>> {
      constexpr std::pair<int, int> corners[] = {{0, 0}, {3, 599}, {799, 2}, {795, 595}};
      return corners[polls++ % 4];
    };
    h.confirm_debug_quit = [&] {
      ++asked;
      return yes;
    };
    Script s;
    s.cmd(Command::loop_head,
          {arg(args::loop_head::count, num(5000)), BodyArgument::jump_target(args::loop_head::end, 2)});  // 0
    s.let(var(1000), num(1), 1);                                        // 1
    s.cmd(Command::loop_end);                                           // 2
    s.wait_frames(1000);                                                // 3
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    if (yes) {
      EXPECT_EQ(asked, 1);
      EXPECT_TRUE(h.vm.quit_requested());
      EXPECT_LT(h.i(1000), 2100);
    } else {
      EXPECT_EQ(asked, 2);  // the corners are gathered anew after a No
      EXPECT_FALSE(h.vm.quit_requested());
      EXPECT_EQ(h.i(1000), 5000);
    }
  }
}

TEST(TaskState, RoundTripAndLength) {
  TaskRecord t;
  EXPECT_EQ(encode_task_state(t, "main").size(), 38u + 4u);
  t.block_depth = 2;
  t.blocks[0] = {0, 5, 9};
  t.blocks[1] = {1, 12, 0xFFFFFFFFu};
  t.call_depth = 1;
  t.frame(0).caller_block_depth = 1;
  t.frame(0).caller_loop_depth = 1;
  t.frame(0).return_ip = 77;
  t.frame(0).return_file = 3;
  t.loop_depth = 1;
  t.loops[0] = {1, 13, 20, 5, -1};
  t.message_mark_a = 0xABCDEF01u;
  t.ip = 14;
  const std::string text = encode_task_state(t, "sc\x82\xa0");
  EXPECT_EQ(text.size(), 38u + 2 * 18 + 20 + 34 + 4);
  EXPECT_EQ(text.substr(0, 8), "bcdefghi");
  const auto s = decode_task_state(text);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->blocks.size(), 2u);
  EXPECT_EQ(s->blocks[1].end, 0xFFFFFFFFu);
  ASSERT_EQ(s->frames.size(), 1u);
  EXPECT_EQ(s->frames[0].return_ip, 77u);
  EXPECT_EQ(s->frames[0].return_file, 3);
  ASSERT_EQ(s->loops.size(), 1u);
  EXPECT_EQ(s->loops[0].count, -1);
  EXPECT_EQ(s->loops[0].iteration, 5);
  EXPECT_EQ(s->message_mark, 0xABCDEF01u);
  EXPECT_EQ(s->ip, 14u);
  EXPECT_EQ(s->file_name, "sc\x82\xa0");
  EXPECT_EQ(encode_task_state(*s), text);
}

TEST(TaskState, StrictReading) {
  TaskState good;
  good.blocks.push_back({0, 1, 2});
  good.frames.push_back({0, 0, 3, 0});
  good.file_name = "main";
  const std::string text = encode_task_state(good);
  ASSERT_TRUE(decode_task_state(text));
  auto changed = [&](std::size_t pos, char c) {
    std::string t = text;
    t[pos] = c;
    return t;
  };
  TaskState deep;
  deep.blocks.resize(64);
  const std::string bad[] = {
      "",
      text.substr(0, text.size() - 1),        // name shorter than its length
      text + "x",                             // longer
      changed(0, 'a'),                        // signature
      changed(9, 'q'),                        // a letter above "p"
      changed(8, 'A'),                        // not a letter at all
      changed(10 + 18 + 2 + 4 + 8, 'b'),      // the frame's filler
      encode_task_state(deep),                // 64 blocks
  };
  for (const auto& b : bad) EXPECT_FALSE(decode_task_state(b)) << b;
}

TEST(TaskState, InformationTextRestoresATaskElsewhere) {
  Harness h;
  h.declare(1000, type_text);
  Script s;
  s.cmd(Command::loop_head,
        {arg(args::loop_head::count, num(5)), BodyArgument::jump_target(args::loop_head::end, 4)});        // 0
  s.cmd(Command::task_info, {arg(args::task_info::var, var(1000)), arg(args::task_info::state, num(1))});  // 1
  s.cmd(Command::task, {arg(args::task::path, text("copy")), arg(args::task::enabled, num(0)),
                        arg(args::task::label, text("C")), arg(args::task::state, var(1000), 3)});  // 2
  s.wait_frames(1000);                                                           // 3
  s.cmd(Command::loop_end);                                                      // 4
  s.stop();                                                                      // 5
  s.wait_frames(1000);                                                           // 6: C
  h.program.add_label("C", 0, 6);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  TaskRecord& copy = h.task("copy");
  EXPECT_EQ(copy.loop_depth, 1);
  EXPECT_EQ(copy.ip, 2u);  // right after the information command
  EXPECT_EQ(copy.loops[0].count, 5);
  EXPECT_EQ(copy.loops[0].end, 4u);
  EXPECT_EQ(h.t(1000).size(), 38u + 34u + 4u);
  EXPECT_TRUE(h.reporter.requests.empty());

  Harness bad;
  bad.declare(1000, type_text);
  Script b;
  b.let_text(var(1000), text("bcdefghiaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaeother"));
  b.cmd(Command::task, {arg(args::task::state, var(1000), 3)});
  b.stop();
  ASSERT_TRUE(bad.start(b));
  bad.frames(1);
  EXPECT_EQ(bad.numbers(), std::vector<int>{msg::bad_state_text});
}

TEST(TaskState, RestoringRefusesPositionsOutsideTheirFiles) {
  // main has 4 instructions, sub 2. The one call level returns into sub,
  // so the block opened below its saved depth lies in sub.
  auto state = [](auto&& change) {
    TaskState s;
    s.frames.push_back({1, 1, 1, 1});
    s.blocks.push_back({0, 1, 1});  // in sub
    s.blocks.push_back({0, 2, 3});  // in main
    s.loops.push_back({0, 1, 0});   // in sub
    s.ip = 3;
    s.file_name = "main";
    change(s);
    return encode_task_state(s);
  };
  struct Case {
    const char* what;
    std::string text;
    bool good;
  };
  const Case cases[] = {
      {"good", state([](TaskState&) {}), true},
      {"block in sub past its end", state([](TaskState& s) { s.blocks[0].end = 3; }), false},
      {"block in main past its end", state([](TaskState& s) { s.blocks[1].head = 4; }), false},
      {"loop in sub past its end", state([](TaskState& s) { s.loops[0].body = 2; }), false},
      {"loop in main past its end", state([](TaskState& s) { s.loops.push_back({2, 4, 0}); }), false},
      {"no such return file", state([](TaskState& s) { s.frames[0].return_file = 7; }), false},
      {"return past the file", state([](TaskState& s) { s.frames[0].return_ip = 2; }), false},
      {"saved depth above the blocks", state([](TaskState& s) { s.frames[0].block_depth = 3; }), false},
      {"inner depth below the outer", state([](TaskState& s) { s.frames.push_back({0, 1, 0, 1}); }), false},
      {"position past the file", state([](TaskState& s) { s.ip = 4; }), false},
  };
  for (const auto& c : cases) {
    Harness h;
    h.declare(1000, type_text);
    Script sub;
    sub.wait_frames(1000);
    sub.wait_frames(1000);
    h.program.add_file(1, "sub", sub.build());
    Script s;
    s.let_text(var(1000), text(c.text));                                            // 0
    s.cmd(Command::task, {arg(args::task::path, text("copy")), arg(args::task::enabled, num(0)),
                          arg(args::task::label, text("C")), arg(args::task::state, var(1000), 3)});  // 1
    s.stop();                                                                       // 2
    s.wait_frames(1000);                                                            // 3: C
    h.program.add_label("C", 0, 3);
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    if (c.good) {
      EXPECT_TRUE(h.reporter.requests.empty()) << c.what;
      EXPECT_EQ(h.task("copy").block_depth, 2) << c.what;
      EXPECT_EQ(h.task("copy").call_depth, 1) << c.what;
    } else {
      EXPECT_EQ(h.numbers(), std::vector<int>{msg::bad_state_text}) << c.what;
      EXPECT_EQ(h.task("copy").block_depth, 0) << c.what;
    }
  }
}

TEST(Tasks, InformationOptions) {
  Harness h;
  for (std::uint16_t n = 1000; n < 1008; ++n) h.declare_int(n, -7);
  h.declare(1010, type_text);
  Script s;
  create(s, "w", "W", 33);                                          // 0
  s.cmd(Command::task_info, {arg(args::task_info::path, text("w")), arg(args::task_info::var, var(1000)),
                             arg(args::task_info::exists, num(1))});  // 1 exists
  s.cmd(Command::task_info, {arg(args::task_info::path, text("w")), arg(args::task_info::var, var(1001)),
                             arg(args::task_info::order, num(1))});  // 2 key
  s.cmd(Command::task_info, {arg(args::task_info::path, text("zz")), arg(args::task_info::var, var(1002)),
                             arg(args::task_info::exists, num(1))});  // 3 missing
  s.cmd(Command::task_info,
        {arg(args::task_info::var, var(1003)), arg(args::task_info::call_depth, num(1))});  // 4 call depth
  s.cmd(Command::task_info, {arg(args::task_info::var, var(1004)), arg(args::task_info::line, num(1))});  // 5 line
  s.cmd(Command::task_info,
        {arg(args::task_info::var, var(1010)), arg(args::task_info::file_name, num(1))});  // 6 file name
  s.cmd(Command::task, {arg(args::task::path, text("z")), arg(args::task::enabled, num(0)),
                        arg(args::task::label, text("Z"))});  // 7 disabled, at 0
  s.cmd(Command::task_info, {arg(args::task_info::path, text("z")), arg(args::task_info::var, var(1005)),
                             arg(args::task_info::line, num(1))});  // 8 its line, not ip - 1
  s.cmd(Command::task_info,
        {arg(args::task_info::var, var(1010)), arg(args::task_info::exists, num(1))});  // 9 text target
  s.stop();                                                          // 10
  s.wait_frames(1000);                                               // 11: W
  h.program.add_label("W", 0, 11);
  h.program.add_label("Z", 0, 0);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(1000), 1);
  EXPECT_EQ(h.i(1001), 33);
  EXPECT_EQ(h.i(1002), 0);
  EXPECT_EQ(h.i(1003), 0);
  EXPECT_EQ(h.i(1004), 6);  // lines are instruction index + 1 in the harness
  EXPECT_EQ(h.i(1005), 1);  // a task that has not run yet: the line of its position
  EXPECT_EQ(h.t(1010), "main");
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::wrong_type});
}

TEST(Messages, BufferCommands) {
  Harness h;
  auto raw_text = [](std::string_view s) { return Tokens(s.begin(), s.end()); };
  Script s;
  s.cmd(Command::message, {arg(args::message::text, raw_text("Hi\x82\xa0"))});
  s.cmd(Command::message_value, {arg(args::message_value::value, num(42))});
  s.cmd(Command::message_value, {arg(args::message_value::value, text("a\tb"), 3)});
  s.cmd(Command::message_end, {BodyArgument::jump_target(args::message_end::marks, 9)});
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.vm.shared().message.text, "Hi\x82\xa0" "42a b");
  EXPECT_EQ(h.vm.shared().message.attributes, "11211111E");
  EXPECT_TRUE(h.vm.shared().message.flush);
  EXPECT_EQ(h.task("SYSTEM").message_mark_b, 9u);
  h.frames(1);  // the next turn clears the buffer first
  EXPECT_TRUE(h.vm.shared().message.text.empty());
  EXPECT_TRUE(h.reporter.requests.empty());

  Harness full;
  Script f;
  f.cmd(Command::loop_head, {arg(args::loop_head::count, num(-1)), BodyArgument::jump_target(args::loop_head::end, 2)});
  f.cmd(Command::message, {arg(args::message::text, raw_text(std::string(1000, 'x')))});
  f.cmd(Command::loop_end);
  ASSERT_TRUE(full.start(f));
  full.frames(1);
  EXPECT_EQ(full.numbers(), std::vector<int>{msg::message_full});
  EXPECT_EQ(full.vm.shared().message.text.size(), 8000u);
}

}  // namespace
}  // namespace kivra::vm::testing
