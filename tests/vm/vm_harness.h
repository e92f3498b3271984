#pragma once
// A machine on a hand-built program, a fake clock and a recording reporter,
// kept only for the script machine's tests that need bodies built record by
// record: expression token shapes (expression_test), exact allocations
// (declare_allocation_test), bodies no assembler source gives
// (malformed_body_test) and the same bodies run with and without the quick
// forms (quick_forms_test). Every behaviour test runs from assembler text
// on tests/support/script_harness.h; new ones belong there, not here.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "base/report.h"
#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "vm/core/command_table.h"
#include "vm/core/vm.h"

namespace kivra::vm::testing {

using kbn::BodyArgument;
using kbn::BodyBuilder;
using kbn::ExpressionEncoder;
using Tokens = std::vector<std::uint8_t>;

inline Tokens num(std::int64_t v) { return ExpressionEncoder().integer(v).take(); }
inline Tokens real(double v) { return ExpressionEncoder().real(v).take(); }
inline Tokens text(std::string_view s) { return kbn::text_expression(s); }
inline Tokens var(std::uint16_t n) { return ExpressionEncoder().variable(n).take(); }
inline Tokens whole(std::uint16_t n) { return ExpressionEncoder().whole_variable(n).take(); }
// V n, the indexes, ')'.
inline Tokens element(std::uint16_t n, std::initializer_list<std::int64_t> indexes) {
  ExpressionEncoder e;
  e.open_index(n);
  for (auto i : indexes) e.integer(i);
  e.op(')');
  return e.take();
}
// Puts all operands before all operators, so join({num(1), num(2), num(3)}, {'*', '+'}) encodes 1
// 2 3 * +. An operator cannot be placed between two operands; nest a second join as a part for
// that.
inline Tokens join(std::initializer_list<Tokens> parts, std::initializer_list<char> ops = {}) {
  Tokens out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  ExpressionEncoder e;
  for (char c : ops) e.op(c);
  out.insert(out.end(), e.bytes().begin(), e.bytes().end());
  return out;
}

inline BodyArgument arg(std::uint8_t number, Tokens t, std::uint8_t type = 1, std::uint8_t op = 0) {
  return BodyArgument::expr(number, type, std::move(t), op);
}

// Instructions of the flow and variable commands.
struct Script {
  BodyBuilder b;
  std::size_t let(Tokens target, Tokens value, std::uint8_t op = 0, std::uint8_t type = 1) {
    return b.add(Command::assign, {arg(args::assign::target, std::move(target), type, op),
                                   arg(args::assign::value, std::move(value), type)});
  }
  std::size_t let_text(Tokens target, Tokens value, std::uint8_t op = 0) {
    return b.add(Command::assign,
                 {arg(args::assign::target, std::move(target), 1, op), arg(args::assign::value, std::move(value), 3)});
  }
  std::size_t cmd(Command command, std::vector<BodyArgument> args = {}, std::uint16_t word = 0) {
    return b.add(command, std::move(args), static_cast<std::uint32_t>(b.size() + 1), word);
  }
  std::size_t wait_frames(std::int64_t n) { return cmd(Command::wait, {arg(args::wait::frames, num(n))}); }
  std::size_t wait_ms(std::int64_t n) { return cmd(Command::wait, {arg(args::wait::ms, num(n))}); }
  std::size_t yield() { return wait_frames(1); }
  std::size_t stop() { return cmd(Command::quit); }
  std::size_t size() const { return b.size(); }
  compiled::ScriptBody build() const { return b.build(); }
};

struct Harness {
  RecordingReporter reporter;
  MemoryProgram program;
  std::uint32_t clock = 1000;
  std::function<bool()> window_active;
  std::function<std::optional<std::pair<int, int>>()> desktop_mouse;
  std::function<bool()> confirm_debug_quit;
  bool quick_forms = true;
  Vm vm{reporter, services()};

  Harness() = default;
  // A machine without the quick forms (every instruction through its handler).
  explicit Harness(bool with_quick_forms) : quick_forms(with_quick_forms) {}

  VmServices services() {
    VmServices s;
    s.now_ms = [this] { return clock; };
    s.sleep_ms = [this](std::uint32_t ms) { clock += ms; };
    s.window_active = [this] { return !window_active || window_active(); };
    s.desktop_mouse = [this]() -> std::optional<std::pair<int, int>> {
      if (!desktop_mouse) return std::nullopt;
      return desktop_mouse();
    };
    s.desktop_size = [] { return std::pair{800, 600}; };
    s.confirm_debug_quit = [this] { return confirm_debug_quit && confirm_debug_quit(); };
    s.quick_forms = quick_forms;
    return s;
  }

  // Changes the program, not the machine, so call it before start() hands the program over.
  void declare(std::uint16_t number, std::uint8_t type, std::vector<std::uint32_t> dims = {},
               std::int64_t initial = 0) {
    program.declare_global(number, type, std::move(dims), initial);
  }
  void declare_int(std::uint16_t n, std::int64_t initial = 0) { declare(n, type_integer, {}, initial); }

  // File 0 "main" with SYSTEM_START at instruction 0.
  bool start(const Script& s) {
    program.add_file(0, "main", s.build());
    program.add_label("SYSTEM_START", 0, 0);
    // Raises the highest variable number to at least 1100 but never lowers a larger one; it has to
    // precede the start.
    if (program.info().highest_variable < 1100) program.set_highest_variable(1100);
    return vm.start_script_system(program);
  }
  // Stops early once run_frame() returns true, so n is an upper limit.
  void frames(int n) {
    for (int k = 0; k < n && !vm.run_frame(); ++k) {
    }
  }

  std::int64_t i(std::uint32_t n, std::uint32_t e = 0) const { return vm.variables().at(n).integers.at(e); }
  double r(std::uint32_t n, std::uint32_t e = 0) const { return vm.variables().at(n).reals.at(e); }
  const std::string& t(std::uint32_t n, std::uint32_t e = 0) const { return vm.variables().at(n).texts.at(e); }
  std::vector<int> numbers() const {
    std::vector<int> out;
    for (const auto& r : reporter.requests) out.push_back(r.number);
    return out;
  }
  // The path must name an existing leaf whose record is a TaskRecord; neither is checked here.
  TaskRecord& task(std::string_view path) {
    auto* n = trees::find(vm.task_root(), path, trees::Kind::leaf);
    return *static_cast<TaskRecord*>(n->record());
  }
};

}  // namespace kivra::vm::testing
