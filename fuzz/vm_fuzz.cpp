// Random bytes into the script machine's parsers of outside data: the
// expression tokens (in every arithmetic and mode), the task state text and
// task paths, and the fast and chain forms of expressions against the
// token interpreter. The first byte picks the target.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/report.h"
#include "vm/core/fast_expression.h"
#include "vm/core/task_state_text.h"
#include "vm/core/vm.h"

namespace {

using namespace kivra;

struct Target {
  RecordingReporter reporter;
  vm::MemoryProgram program;
  std::unique_ptr<vm::Vm> machine;

  Target() {
    program.declare_global(10, vm::type_text, {});         // a system variable
    program.declare_global(1000, vm::type_integer, {});
    program.declare_global(1001, vm::type_integer, {3, 4});
    program.declare_global(1002, vm::type_text, {2});
    program.declare_global(1003, vm::type_real, {2, 2, 2});
    program.set_highest_variable(1010);
    compiled::ScriptBody body;
    body.instructions.push_back({static_cast<std::uint8_t>(vm::Command::quit), 0, 0});
    program.add_file(0, "main", body);
    program.add_label("SYSTEM_START", 0, 0);
    machine = std::make_unique<vm::Vm>(reporter);
    machine->start_script_system(program);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Target target;
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  target.reporter.requests.clear();
  switch (selector % 8) {
    case 0: target.machine->evaluate_tokens(rest, false); break;
    case 1: target.machine->evaluate_tokens(rest, true); break;
    case 2: target.machine->evaluate_tokens(rest, false, vm::EvalMode::declaration); break;
    case 3: target.machine->evaluate_tokens(rest, false, vm::EvalMode::constants_only); break;
    case 4: {
      if (auto s = vm::decode_task_state(text)) {
        // What reads back must write back to the same text.
        if (vm::encode_task_state(*s) != text) __builtin_trap();
      }
      break;
    }
    case 6:
    case 7: {
      // The fast form must agree with the token interpreter.
      std::vector<vm::FastStep> pool;
      const vm::FastForm form = vm::compile_fast_form(rest, pool);
      if (form.count == 0) break;
      const bool real = selector & 1;
      auto& e = target.machine->expressions();
      const bool ok = target.machine->evaluate_tokens(rest, real);
      const std::int64_t i = e.result_integer();
      const double r = e.result_real();
      const std::uint32_t var = e.last().variable;
      const bool valid = e.last().valid;
      if (e.run_fast(pool, real)) {
        if (!ok || e.result_integer() != i || e.last().valid != valid || (valid && e.last().variable != var))
          __builtin_trap();
        if (!(r != r) && e.result_real() != r) __builtin_trap();
        // The integer-only form the fast handlers use gives the same number.
        std::int64_t only = 0;
        if (!real && (!e.run_fast_integer(pool, only) || only != i)) __builtin_trap();
        // So does the chain form, wherever it takes the steps.
        const vm::IntegerChain chain = vm::compile_integer_chain(pool, target.machine->variables());
        std::int64_t chained = 0;
        if (!real && chain.valid && vm::run_integer_chain(chain, chained) && chained != i) __builtin_trap();
      }
      break;
    }
    default: {
      const auto r = trees::resolve_path(text, "W0/base", (selector & 8) != 0, target.reporter);
      trees::find(target.machine->task_root(), r.path, trees::Kind::any);
      break;
    }
  }
  const auto& e = target.machine->expressions();
  if (e.result_is_text() && e.result_text().size() > 4095) __builtin_trap();
  return 0;
}
