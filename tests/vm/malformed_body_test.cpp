// Bodies no assembler source gives, built record by record: construct
// commands outside their construct, nesting past the 63 levels, positions
// past the end of a file and a loop whose body lies outside the file that
// ends it.
#include <gtest/gtest.h>

#include "vm/core/messages.h"
#include "vm_harness.h"

namespace kivra::vm::testing {
namespace {

using kbn::BodyArgument;

BodyArgument target(std::uint32_t ip) { return BodyArgument::jump_target(1, ip); }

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

}  // namespace
}  // namespace kivra::vm::testing
