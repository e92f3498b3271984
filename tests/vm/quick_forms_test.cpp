// The quick forms are only a faster way to the handlers' results: the same
// scripts run with them and without (VmServices::quick_forms off) must end
// with the same variables, reports, positions and instruction counts.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "vm/compiled/compiled_messages.h"
#include "vm/core/messages.h"
#include "vm_harness.h"

namespace kivra::vm::testing {
namespace {

using kbn::BodyArgument;
constexpr std::uint16_t X = 1000, Y = 1001, Z = 1002, R = 1003, T = 1004;

Tokens cmp(Tokens a, std::int64_t b, char op) { return join({std::move(a), num(b)}, {op}); }
BodyArgument target(std::uint32_t ip) { return BodyArgument::jump_target(1, ip); }
BodyArgument end_at(std::uint32_t ip) { return BodyArgument::jump_target(2, ip); }

struct Case {
  const char* name;
  Script (*script)();
  int frames;
};

const Case cases[] = {
    {"nested counted loops with a break and a continue",
     [] {
       Script s;
       s.cmd(Command::loop_head, {arg(0, num(6)), target(11)});                                   // 0 outer
       s.cmd(Command::loop_head, {arg(0, num(3)), target(10)});                                   // 1   inner
       s.let(var(X), num(1), 1);                                                  // 2     x += 1
       s.cmd(Command::block_head, {arg(0, cmp(var(X), 14, '=')), target(0), end_at(5)});          // 3     if x = 14
       s.cmd(Command::loop_break, {arg(0, num(2))});                                               // 4       break 2
       s.cmd(Command::block_end);                                                                 // 5     end
       s.cmd(Command::nop);                                                                  // 6
       s.cmd(Command::block_head, {arg(0, cmp(var(X), 5, '<')), target(0), end_at(9)});           // 7     if x < 5
       s.cmd(Command::loop_continue);                                                                 // 8       continue
       s.cmd(Command::block_end);                                                                 // 9     end
       s.cmd(Command::loop_end);                                                                 // 10  end inner
       s.cmd(Command::loop_end);                                                                 // 11 end outer
       s.let(var(Y), join({var(X), num(3)}, {'*'}));                              // 12
       s.stop();                                                                  // 13
       return s;
     },
     1},
    {"if, elif and else in an endless loop",
     [] {
       Script s;
       s.cmd(Command::loop_head, {arg(0, num(-1)), target(15)});                                  // 0
       s.let(var(X), num(1), 1);                                                  // 1
       s.cmd(Command::block_head, {arg(0, cmp(join({var(X), num(3)}, {'%'}), 0, '=')), target(6), end_at(11)});  // 2
       s.let(var(Y), num(1), 1);                                                  // 3
       s.cmd(Command::block_leave);                                                                 // 4
       s.cmd(Command::nop);                                                                  // 5
       s.cmd(Command::block_branch, {arg(0, cmp(join({var(X), num(3)}, {'%'}), 1, '=')), target(9)});  // 6 elif
       s.let(var(Z), var(X), 1);                                                  // 7
       s.cmd(Command::block_leave);                                                                 // 8
       s.cmd(Command::block_branch);                                                                 // 9 else
       s.let(var(Z), num(1), 2);                                                  // 10
       s.cmd(Command::block_end);                                                                 // 11
       s.cmd(Command::block_head, {arg(0, cmp(var(X), 40, '>')), target(0), end_at(14)});         // 12
       s.cmd(Command::loop_break, {arg(0, num(1))});                                               // 13
       s.cmd(Command::block_end);                                                                 // 14
       s.cmd(Command::loop_end);                                                                 // 15
       s.stop();                                                                  // 16
       return s;
     },
     1},
    {"assignments of every value form, some declining",
     [] {
       Script s;
       s.cmd(Command::loop_head, {arg(0, num(20)), target(9)});                                   // 0
       s.let(var(X), num(7), 1);                                                  // 1 literal
       s.let(var(Y), join({var(X), num(2)}, {'*'}), 2);                           // 2 chain
       s.let(var(Z), var(X), 0);                                                  // 3 variable
       s.let(var(Z), join({var(Z), var(Y)}, {'^'}), 3);                           // 4 general operator
       s.let(var(R), var(X), 1, 2);                                               // 5 a real target
       s.let(var(X), join({var(X), num(0)}, {'/'}), 0);                           // 6 division by zero
       s.let_text(var(T), text("a"), 1);                                          // 7 a text value
       s.let(var(X), join({var(X), num(5)}, {'+'}), 0);                           // 8
       s.cmd(Command::loop_end);                                                                 // 9
       s.stop();                                                                  // 10
       return s;
     },
     1},
    {"calls from a loop and waits across frames",
     [] {
       Script s;
       s.cmd(Command::loop_head, {arg(0, num(4)), target(4)});                                    // 0
       s.cmd(Command::call, {arg(0, text("F"))});                                            // 1
       s.yield();                                                                 // 2
       s.let(var(Y), num(1), 1);                                                  // 3
       s.cmd(Command::loop_end);                                                                 // 4
       s.stop();                                                                  // 5
       s.let(var(X), num(10), 1);                                                 // 6: F
       s.cmd(Command::block_head, {arg(0, cmp(var(X), 25, '>')), target(0), end_at(9)});          // 7
       s.let(var(Z), var(X), 1);                                                  // 8
       s.cmd(Command::block_end);                                                                 // 9
       s.cmd(Command::return_);                                                                 // 10
       return s;
     },
     8},
    {"a quit inside a loop",
     [] {
       Script s;
       s.cmd(Command::loop_head, {arg(0, num(-1)), target(5)});                                   // 0
       s.let(var(X), num(1), 1);                                                  // 1
       s.cmd(Command::block_head, {arg(0, cmp(var(X), 33, '=')), target(0), end_at(4)});          // 2
       s.stop();                                                                  // 3
       s.cmd(Command::block_end);                                                                 // 4
       s.cmd(Command::loop_end);                                                                 // 5
       s.stop();                                                                  // 6
       return s;
     },
     3},
    {"ends with no block or loop open and running past the end",
     [] {
       Script s;
       s.let(var(X), num(3));                                                     // 0
       s.cmd(Command::block_end);                                                                 // 1
       s.cmd(Command::loop_end);                                                                 // 2
       s.let(var(Y), num(4));                                                     // 3
       return s;
     },
     2},
};

struct Outcome {
  std::string variables;
  std::vector<int> reports;
  std::uint32_t ip = 0;
  int block_depth = 0, loop_depth = 0;
  bool quit = false;
  std::uint64_t executed = 0;
  bool had_quick_forms = false;
};

Outcome run(const Case& c, bool quick_forms, bool debug) {
  auto h = std::make_unique<Harness>(quick_forms);
  h->declare_int(X);
  h->declare_int(Y, 2);
  h->declare_int(Z, -9);
  h->declare(R, type_real, {}, 1);
  h->declare(T, type_text);
  h->program.add_label("F", 0, 6);
  h->vm.debug().enabled = debug;
  EXPECT_TRUE(h->start(c.script())) << c.name;
  h->frames(c.frames);
  Outcome o;
  std::ostringstream dump;
  h->vm.dump_variables(dump);
  o.variables = dump.str();
  o.reports = h->numbers();
  const TaskRecord& t = h->task("SYSTEM");
  o.ip = t.ip;
  o.block_depth = t.block_depth;
  o.loop_depth = t.loop_depth;
  o.quit = h->vm.quit_requested();
  o.executed = h->vm.debug().executed_instructions;
  for (std::uint32_t k = 0; t.code && k < t.code->count(); ++k) o.had_quick_forms |= t.code->has_quick_form(k);
  return o;
}

TEST(QuickForms, TurningThemOffChangesNoResult) {
  for (const Case& c : cases) {
    for (const bool debug : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (debug ? ", debug" : ""));
      const Outcome quick = run(c, true, debug), plain = run(c, false, debug);
      EXPECT_TRUE(quick.had_quick_forms);
      EXPECT_FALSE(plain.had_quick_forms);
      EXPECT_EQ(quick.variables, plain.variables);
      EXPECT_EQ(quick.reports, plain.reports);
      EXPECT_EQ(quick.ip, plain.ip);
      EXPECT_EQ(quick.block_depth, plain.block_depth);
      EXPECT_EQ(quick.loop_depth, plain.loop_depth);
      EXPECT_EQ(quick.quit, plain.quit);
      // The debug escape counts every instruction, however it ran.
      EXPECT_EQ(quick.executed, plain.executed);
      if (debug) {
        EXPECT_GT(quick.executed, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace kivra::vm::testing
