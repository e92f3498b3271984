// Tasks, waits, the task state text and the message buffer, run from
// assembler text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/script_harness.h"
#include "vm/core/messages.h"
#include "vm/core/task_state_text.h"

namespace kivra::vm::testing {
namespace {

using kivra::testing::ScriptHarness;

// eval66 logs "task@frame" in these tests, eval67 how many ended tasks wait
// to be freed.
int log_handler(Vm& vm, std::vector<std::string>& log) {
  log.push_back(vm.current_task_node()->name() + "@" + std::to_string(vm.timers().frame_counter));
  return 0;
}
int pending_handler(Vm& vm, std::vector<std::string>& log) {
  log.push_back("pending " + std::to_string(vm.ended_tasks_pending()));
  return 0;
}

struct TaskHarness : ScriptHarness {
  std::vector<std::string> log;
  TaskHarness() {
    vm.bind<&log_handler>(Command::eval66, log);
    vm.bind<&pending_handler>(Command::eval67, log);
  }
};

bool no_task(ScriptHarness& h, std::string_view path) {
  return trees::find(h.vm.task_root(), path, trees::Kind::leaf) == nullptr;
}

// A text literal of any bytes.
std::string literal(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out + "\"";
}

TEST(Tasks, HigherKeysRunFirstAndEqualKeysInReverseOfCreation) {
  TaskHarness h;
  ASSERT_TRUE(h.start(R"(
task path="a" order=5 label="T"
task path="b" order=1 label="T"
task path="c" order=5 label="T"
eval66
wait frames=1000
.label T
eval66
wait frames=1
goto T
)"));
  h.frames(2);
  // Newcomers below the creator run in the same walk.
  EXPECT_EQ(h.log, (std::vector<std::string>{"SYSTEM@1", "c@1", "a@1", "b@1", "c@2", "a@2", "b@2"}));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Tasks, EndingTasksDuringAWalk) {
  TaskHarness h;
  ASSERT_TRUE(h.start(R"(
task path="A" order=50 label="LA"
task path="B" order=10 label="LB"
wait frames=1000
.label LA
eval66
wait frames=1
end_task path="B"  ; ends a lower task before its turn
eval66
end_task           ; ends itself: the turn ends at once
eval66
.label LB
eval66
wait frames=1
goto LB
)"));
  h.frames(3);
  EXPECT_EQ(h.log, (std::vector<std::string>{"A@1", "B@1", "A@2"}));
  EXPECT_TRUE(no_task(h, "A"));
  EXPECT_TRUE(no_task(h, "B"));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Tasks, ReKeyingItselfBelowTheCursorDoesNotRunTwice) {
  TaskHarness h;
  ASSERT_TRUE(h.start(R"(
task path="A" order=50 label="LA"
task path="B" order=10 label="LB"
wait frames=1000
.label LA
eval66
task path="A" order=5  ; now below B
wait frames=1
eval66
wait frames=1000
.label LB
eval66
wait frames=1000
)"));
  h.frames(1);
  // A's one-frame wait would expire when the walk reached it at its new
  // key: its turn in this walk is over all the same.
  EXPECT_EQ(h.log, (std::vector<std::string>{"A@1", "B@1"}));
  h.frames(1);
  EXPECT_EQ(h.log, (std::vector<std::string>{"A@1", "B@1", "A@2"}));
  EXPECT_EQ(h.task("A").ip, h.label_ip("LB"));
}

TEST(Tasks, EndedTasksAreFreedOnceTheFramesWalksAreDone) {
  TaskHarness h;
  ASSERT_TRUE(h.start(R"(
task path="E" order=50 label="LE"
task path="L" order=10 label="LL"
wait frames=1000
.label LE
end_task           ; E ends itself
.label LL
eval67
wait frames=1000
)"));
  for (int f = 0; f < 3; ++f) {
    h.frames(1);
    EXPECT_EQ(h.vm.ended_tasks_pending(), 0u);
  }
  EXPECT_EQ(h.log, std::vector<std::string>{"pending 1"});
  EXPECT_TRUE(no_task(h, "E"));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Tasks, EndTaskFailures) {
  struct Case {
    const char* command;
    int message;
  };
  const Case cases[] = {{R"(end_task path="SYSTEM")", msg::system_task},
                        {R"(end_task path=":SYSTEM")", msg::system_task},
                        {R"(end_task path="./SYSTEM")", msg::system_task},
                        {"end_task", msg::system_task},  // the current task
                        {R"(end_task path="nosuch")", msg::no_such_task},
                        {R"(end_task path="a b/c")", trees::msg_space_in_path}};
  for (const auto& c : cases) {
    ScriptHarness h;
    ASSERT_TRUE(h.start(std::string(c.command) + "\nquit\n"));
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{c.message}) << c.command;
    EXPECT_NE(h.vm.system_task()->parent(), nullptr);
  }
}

TEST(Tasks, TopLevelReturnEndsAnOrdinaryTask) {
  TaskHarness h;
  ASSERT_TRUE(h.start(R"(
task path="r" order=1 label="R"
wait frames=1000
.label R
return
eval66
)"));
  h.frames(2);
  EXPECT_TRUE(h.log.empty());
  EXPECT_TRUE(no_task(h, "r"));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(Tasks, CreateRefusalsAndKeyOperators) {
  struct Case {
    const char* command;
    int message;
  };
  const Case cases[] = {
      {R"(task path="g/")", msg::task_group_named},
      {R"(task path="missing")", msg::no_such_task},
      {R"(task path="t" label="nolabel")", msg::label_not_found},
      {R"(task path="nogroup/t" label="T")", trees::msg_group_missing},
  };
  for (const auto& c : cases) {
    ScriptHarness h;
    ASSERT_TRUE(h.start(std::string(c.command) + "\nquit\n.label T\nquit\n"));
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{c.message}) << c.command;
  }

  // Operators on the key of an existing task: = += -= *= /= with minimum 1.
  struct KeyCase {
    const char* op;
    std::int64_t value;
    std::int64_t key;  // from 10
  };
  const KeyCase keys[] = {{"=", 3, 3},   {"+=", 5, 15}, {"-=", 20, 1}, {"*=", -2, 1},
                          {"*=", 3, 30}, {"/=", 4, 2},  {"/=", 0, 10}, {"/=", 20, 1}};
  for (const auto& k : keys) {
    ScriptHarness h;
    ASSERT_TRUE(h.start(std::string("task path=\"t\" order=10 label=\"T\"\ntask path=\"t\" order") + k.op +
                        std::to_string(k.value) + "\nwait frames=1000\n.label T\nwait frames=1000\n"));
    h.frames(1);
    EXPECT_EQ(trees::find(h.vm.task_root(), "t", trees::Kind::leaf)->key(), k.key) << k.op << " " << k.value;
  }
}

TEST(Tasks, CreateSetsParametersEnableBytesAndRestartsClean) {
  TaskHarness h;
  ASSERT_TRUE(h.start(R"(
task path="p" i1=11 i10=20 r1=3 label="P"
wait frames=1
task path="p" enabled2=0 label="P"  ; restart, disabled
wait frames=1000
.label P
if 1
  eval66
  wait frames=1000
end
)"));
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
  EXPECT_EQ(p.block_depth, 0);  // the label's depth, not the one left open
  EXPECT_EQ(p.ip, h.label_ip("P"));
  EXPECT_EQ(h.log.size(), 1u);
}

TEST(Tasks, RunNowWithAResumeKeyRunsTheNewcomerThisFrame) {
  TaskHarness h;
  ASSERT_TRUE(h.start(R"(
task path="hi" order=500 label="H"
task path="hi" run_now=1 order=500 label="H"  ; restart now
wait frames=1000
.label H
eval66
wait frames=1000
)"));
  h.frames(1);
  EXPECT_EQ(h.log, std::vector<std::string>{"hi@1"});
  h.frames(1);
  EXPECT_EQ(h.log.size(), 1u);
}

TEST(Tasks, AResumeKeyNoTaskReachesDoesNotFreezeLaterWalks) {
  TaskHarness h;
  ASSERT_TRUE(h.start(R"(
task run_now=1 order=-5  ; resume below every key
eval66
wait frames=1
eval66
wait frames=1000
)"));
  h.frames(3);
  EXPECT_EQ(h.log, (std::vector<std::string>{"SYSTEM@1", "SYSTEM@2"}));
}

TEST(Tasks, WaitsByFramesAndByTimeAcrossTheClockWrap) {
  TaskHarness h;
  h.clock = 0xFFFFFE00u;
  ASSERT_TRUE(h.start(R"(
eval66
wait frames=2
eval66
wait frames=0      ; does not end the turn
wait ms=0
wait ms=0x180      ; across the wrap of the 32-bit clock
eval66
wait frames=1000
)"));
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
  ASSERT_TRUE(z.start("wait ms=0x100\neval66\nwait frames=1000\n"));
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
  ASSERT_TRUE(h.start("eval66\nwait frames=1\neval66\nwait frames=1000\n"));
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
  ASSERT_TRUE(h.start("eval66\neval66\nwait frames=1000\n"));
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
    ScriptHarness h;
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
    ASSERT_TRUE(h.start(R"(
.var count int
loop 5000
  count += 1
end
wait frames=1000
)"));
    h.frames(1);
    if (yes) {
      EXPECT_EQ(asked, 1);
      EXPECT_TRUE(h.vm.quit_requested());
      EXPECT_LT(h.i("count"), 2100);
    } else {
      EXPECT_EQ(asked, 2);  // the corners are gathered anew after a No
      EXPECT_FALSE(h.vm.quit_requested());
      EXPECT_EQ(h.i("count"), 5000);
    }
  }
}

// A record with nothing open takes 38 characters plus the file name. Each block adds 18, each call
// frame 20 and each loop 34. The name is stored as it is, one character per byte, so the two-byte
// character in it counts as two.
TEST(TaskState, RoundTripAndLength) {
  TaskRecord t;
  EXPECT_EQ(encode_task_state(t, "main").size(), 38u + 4u);
  t.block_depth = 2;
  t.blocks[0] = {0, 5, 9};
  // The all-ones end here, and the loop count of -1 further down, check that full 32-bit values
  // and the sign survive the text form.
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
  // Encoding the decoded state again must give the same text, which also covers fields not
  // compared one by one above.
  EXPECT_EQ(encode_task_state(*s), text);
}

TEST(TaskState, StrictReading) {
  TaskState good;
  good.blocks.push_back({0, 1, 2});
  good.frames.push_back({0, 0, 3, 0});
  good.file_name = "main";
  const std::string text = encode_task_state(good);
  ASSERT_TRUE(decode_task_state(text));
  // Replaces one character in a copy. The length stays correct, so a refusal must come from the
  // content.
  auto changed = [&](std::size_t pos, char c) {
    std::string t = text;
    t[pos] = c;
    return t;
  };
  TaskState deep;
  // The encoder writes 64 blocks without objecting; refusing that depth is left to the decoder.
  deep.blocks.resize(64);
  // The filler offset adds up as 10 characters before the first block, 18 for that block, 2 before
  // the frame, 4 for its two saved depths and 8 for its return position, which is 42.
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
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
.var state text
loop 5                                          ; 0
  task_info var=state state=1                   ; 1
  task path="copy" enabled=0 label="C" state=state  ; 2
  wait frames=1000                              ; 3
end                                             ; 4
quit
.label C
wait frames=1000
)"));
  h.frames(1);
  TaskRecord& copy = h.task("copy");
  EXPECT_EQ(copy.loop_depth, 1);
  EXPECT_EQ(copy.ip, 2u);  // right after the information command
  EXPECT_EQ(copy.loops[0].count, 5);
  EXPECT_EQ(copy.loops[0].end, 4u);
  EXPECT_EQ(h.t("state").size(), 38u + 34u + std::string_view("main.kvs").size());
  EXPECT_TRUE(h.reporter.requests.empty());

  ScriptHarness bad;
  ASSERT_TRUE(bad.start(R"(
.var state text
state = "bcdefghiaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaeother"
task state=state
quit
)"));
  bad.frames(1);
  EXPECT_EQ(bad.numbers(), std::vector<int>{msg::bad_state_text});
}

TEST(TaskState, RestoringRefusesPositionsOutsideTheirFiles) {
  // main.kvs has 4 instructions, sub.kvs 2. The one call level returns into sub,
  // so the block opened below its saved depth lies in sub.
  auto state = [](auto&& change) {
    TaskState s;
    s.frames.push_back({1, 1, 1, 1});
    s.blocks.push_back({0, 1, 1});  // in sub
    s.blocks.push_back({0, 2, 3});  // in main
    s.loops.push_back({0, 1, 0});   // in sub
    s.ip = 3;
    s.file_name = "main.kvs";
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
    ScriptHarness h;
    h.assemble({{"main.kvs", ".var state text\n.label SYSTEM_START\nstate = " + literal(c.text) + R"(
task path="copy" enabled=0 label="C" state=state
quit
.label C
wait frames=1000
)"},
                {"sub.kvs", "wait frames=1000\nwait frames=1000\n"}});
    ASSERT_TRUE(h.start());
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
  ScriptHarness h;
  // `.line 1` numbers the instructions' lines from 1: a line is its
  // instruction's index + 1.
  ASSERT_TRUE(h.start(R"(
.var exists int = -7
.var key int = -7
.var missing int = -7
.var depth int = -7
.var line int = -7
.var line_of_new int = -7
.var name text
.label SYSTEM_START
.line 1
task path="w" order=33 label="W"
task_info path="w" var=exists exists=1
task_info path="w" var=key order=1
task_info path="zz" var=missing exists=1
task_info var=depth call_depth=1
task_info var=line line=1
task_info var=name file_name=1
task path="z" enabled=0 label="Z"
task_info path="z" var=line_of_new line=1
task_info var=name exists=1
quit
.label W
wait frames=1000
.label Z ip=0
)"));
  h.frames(1);
  EXPECT_EQ(h.i("exists"), 1);
  EXPECT_EQ(h.i("key"), 33);
  EXPECT_EQ(h.i("missing"), 0);
  EXPECT_EQ(h.i("depth"), 0);
  EXPECT_EQ(h.i("line"), 6);         // instruction 5
  EXPECT_EQ(h.i("line_of_new"), 1);  // a task that has not run yet: the line of its position, not ip - 1
  EXPECT_EQ(h.t("name"), "main.kvs");
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::wrong_type});  // a text target of "exists"
}

TEST(Messages, BufferCommands) {
  ScriptHarness h;
  ASSERT_TRUE(h.start(R"(
message text="Hi\x82\xA0"
message_value value=42
message_value value="a\tb"
message_end arg{0,1,0,9,0}
quit
)"));
  h.frames(1);
  EXPECT_EQ(h.vm.shared().message.text, "Hi\x82\xa0" "42a b");
  EXPECT_EQ(h.vm.shared().message.attributes, "11211111E");
  EXPECT_TRUE(h.vm.shared().message.flush);
  EXPECT_EQ(h.task("SYSTEM").message_mark_b, 9u);
  h.frames(1);  // the next turn clears the buffer first
  EXPECT_TRUE(h.vm.shared().message.text.empty());
  EXPECT_TRUE(h.reporter.requests.empty());

  ScriptHarness full;
  ASSERT_TRUE(full.start("loop\n  message text=\"" + std::string(1000, 'x') + "\"\nend\n"));
  full.frames(1);
  EXPECT_EQ(full.numbers(), std::vector<int>{msg::message_full});
  EXPECT_EQ(full.vm.shared().message.text.size(), 8000u);
}

}  // namespace
}  // namespace kivra::vm::testing
