// The library commands on a program whose command catalogue does not know
// their arguments (every argument then counts as an integer expression):
// text operands and real values are evaluated again as the command needs
// them, and variable arguments still name their variables.
#include <gtest/gtest.h>

#include "base/report.h"
#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "vm/core/vm.h"
#include "vm/library/library_commands.h"

namespace kivra::vm::library {
namespace {

using kbn::BodyArgument;
using kbn::ExpressionEncoder;
using Tokens = std::vector<std::uint8_t>;

Tokens num(std::int64_t v) { return ExpressionEncoder().integer(v).take(); }
Tokens real(double v) { return ExpressionEncoder().real(v).take(); }
Tokens text(std::string_view s) { return kbn::text_expression(s); }
Tokens var(std::uint16_t n, std::uint8_t prefix = kbn::kPrefixValue) {
  return ExpressionEncoder().variable(n, prefix).take();
}
BodyArgument arg(std::uint8_t n, Tokens t, std::uint8_t type = 1) { return BodyArgument::expr(n, type, std::move(t)); }

TEST(UncataloguedArguments, TextsRealsAndTargetsAreEvaluatedAsNeeded) {
  constexpr std::uint16_t R = 1000, NAMES = 1001, OUT = 1002, REALS = 1003, OUT2 = 1004, U = 1005;
  RecordingReporter reporter;
  MemoryProgram program;
  // No catalogue entries for the library's commands.
  for (Command c : {Command::math, Command::var_util, Command::var_info})
    program.mutable_commands().commands.at(static_cast<std::size_t>(c)).arguments.clear();
  program.declare_global(R, type_integer);
  program.declare_global(NAMES, type_text, {3});
  program.declare_global(OUT, type_integer);
  program.declare_global(REALS, type_real, {3});
  program.declare_global(OUT2, type_integer);
  program.declare_global(U, type_text);
  kbn::BodyBuilder b;
  ExpressionEncoder second;
  second.open_index(NAMES).integer(2).op(')');
  b.add(Command::assign, {arg(args::assign::target, second.take()), arg(args::assign::value, text("needle"), 3)});
  ExpressionEncoder r1;
  r1.open_index(REALS).integer(1).op(')');
  b.add(Command::assign, {arg(args::assign::target, r1.take(), 2), arg(args::assign::value, real(2.5), 2)}, 0);
  b.add(Command::math,
        {arg(args::math::var, var(R)), arg(args::math::text, text("2*(3+4)"), 3), arg(args::math::eval, num(1))});
  b.add(Command::var_info,
        {arg(args::var_info::var, var(NAMES, kbn::kPrefixReference)), arg(args::var_info::result, var(OUT)),
         arg(args::var_info::find, num(1)), arg(args::var_info::text_value, text("needle"), 3)});
  b.add(Command::var_info, {arg(args::var_info::var, var(REALS)), arg(args::var_info::result, var(OUT2)),
                            arg(args::var_info::find, num(1)), arg(args::var_info::real_value, real(2.5), 2)});
  b.add(Command::var_util,
        {arg(args::var_util::source, var(NAMES, kbn::kPrefixReference)),
         arg(args::var_util::dest, var(U, kbn::kPrefixReference)), arg(args::var_util::substring, num(1)),
         arg(args::var_util::start, num(1)), arg(args::var_util::length, num(0))});
  b.add(Command::quit);
  program.add_file(0, "main", b.build());
  program.add_label("SYSTEM_START", 0, 0);

  Vm vm(reporter);
  install_library_commands(vm);
  ASSERT_TRUE(vm.start_script_system(program));
  vm.run_frame();
  EXPECT_TRUE(reporter.requests.empty());
  EXPECT_EQ(vm.variables()[R].integers[0], 14);
  EXPECT_EQ(vm.variables()[OUT].integers[0], 2);
  EXPECT_EQ(vm.variables()[OUT2].integers[0], 1);  // 2.5, not 2 truncated
  EXPECT_EQ(vm.variables()[U].texts[0], "");
}

}  // namespace
}  // namespace kivra::vm::library
