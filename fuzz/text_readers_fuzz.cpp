// The three text file reader commands, run by a script over an arbitrary
// file: the field reader into a text array, the field counter, then the line
// reader into a second array. The first input byte picks the arrays' sizes
// and whether the file loads at all; the rest is the file. Every run must
// end its script without a report; stored fields and lines keep to the
// readers' limits, each stored line ends in its carriage return, the line
// reader leaves elements past the two it closes with untouched, and the
// count is never negative.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/report.h"
#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "vm/core/vm.h"
#include "vm/system/text_readers.h"
#include "vm/system/text_scanner.h"

namespace {

using namespace kivra;
using kbn::BodyArgument;

constexpr std::uint16_t kFields = 1000, kLines = 1001, kCount = 1002, kDone = 1003;
constexpr std::uint8_t cmd_assign = 53, cmd_stop = 13;
const std::string kKeep = "keep";

BodyArgument text_arg(std::uint8_t n, std::string_view s) { return BodyArgument::expr(n, 3, kbn::text_expression(s)); }
BodyArgument var_arg(std::uint8_t n, std::uint16_t v) {
  return BodyArgument::expr(n, 1, kbn::ExpressionEncoder().variable(v).take());
}
BodyArgument num_arg(std::uint8_t n, std::int64_t v) {
  return BodyArgument::expr(n, 1, kbn::ExpressionEncoder().integer(v).take());
}

compiled::ScriptBody script(bool clear) {
  kbn::BodyBuilder b;
  auto add = [&](int command, std::vector<BodyArgument> args) {
    b.add(static_cast<std::uint8_t>(command), std::move(args), static_cast<std::uint32_t>(b.size() + 1));
  };
  add(catalog::slot(vm::Command::read_fields), {text_arg(0, "Data/Fuzz.CSV"), var_arg(1, kFields)});
  add(catalog::slot(vm::Command::count_fields), {text_arg(0, "data/fuzz.csv"), num_arg(1, 1), var_arg(2, kCount)});
  add(catalog::slot(vm::Command::read_lines), {text_arg(0, "DATA\\FUZZ.CSV"), var_arg(1, kLines), num_arg(2, clear ? 1 : 0)});
  add(cmd_assign, {var_arg(0, kDone), num_arg(1, 1)});
  add(cmd_stop, {});
  return b.build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t shape = data[0];
  const bool loads = (shape & 0x80) == 0;
  const std::uint32_t field_slots = 1u + (shape & 0x0f) * 5u;  // 1 to 76
  const std::uint32_t line_slots = 3u + ((shape >> 4) & 0x07) * 4u;  // 3 to 31
  const std::vector<std::uint8_t> file(data + 1, data + size);

  RecordingReporter reporter;
  vm::MemoryProgram program;
  program.declare_global(kFields, vm::type_text, {field_slots}, 0);
  program.declare_global(kLines, vm::type_text, {line_slots}, 0);
  program.declare_global(kCount, vm::type_integer, {}, -1);
  program.declare_global(kDone, vm::type_integer, {}, 0);
  program.set_highest_variable(1100);
  vm::system::describe_text_reader_arguments(program.mutable_commands());
  program.add_file(0, "main", script(shape & 0x08));
  program.add_label("SYSTEM_START", 0, 0);
  std::uint32_t clock = 1000;
  vm::VmServices s;
  s.now_ms = [&clock] { return clock; };
  s.sleep_ms = [&clock](std::uint32_t ms) { clock += ms; };
  s.window_active = [] { return true; };
  s.desktop_mouse = []() -> std::optional<std::pair<int, int>> { return std::nullopt; };
  s.desktop_size = [] { return std::pair{800, 600}; };
  s.confirm_debug_quit = [] { return false; };
  vm::Vm machine(reporter, std::move(s));
  std::vector<std::string> asked;
  auto readers = vm::system::install_text_readers(machine, [&](std::string_view name) {
    asked.emplace_back(name);
    return loads ? std::optional<std::vector<std::uint8_t>>(file) : std::nullopt;
  });
  if (!machine.start_script_system(program)) std::abort();
  for (auto* v : {machine.variable(kFields), machine.variable(kLines)})
    for (auto& t : v->texts) t = kKeep;
  for (int k = 0; k < 4 && !machine.run_frame(); ++k) {
  }
  for (const auto& name : asked)
    if (name != "data\\fuzz.csv") std::abort();
  if (!loads) {  // each reader gives up with -1 (the loader has reported), ending the turn
    if (asked.empty()) std::abort();
    return 0;
  }
  if (!reporter.requests.empty() || machine.variable(kDone)->integers[0] != 1 || asked.size() != 3) {
    for (const auto& r : reporter.requests) std::fprintf(stderr, "report %d\n", r.number);
    std::fprintf(stderr, "done %lld, %zu loads\n", static_cast<long long>(machine.variable(kDone)->integers[0]),
                 asked.size());
    std::abort();
  }
  if (machine.variable(kCount)->integers[0] < 0) std::abort();
  for (const auto& t : machine.variable(kFields)->texts)
    if (t != kKeep && t.size() > vm::system::max_field_bytes) std::abort();
  // Lines fill from element 0 up; the reader then writes the rest and an
  // empty text after the last line it stored.
  const auto& lines = machine.variable(kLines)->texts;
  std::size_t stored = 0;
  while (stored < lines.size() && lines[stored] != kKeep && !lines[stored].empty() && lines[stored].back() == '\r' &&
         stored + 1 < line_slots)
    ++stored;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& t = lines[k];
    if (t.size() > vm::system::max_line_bytes + 1) std::abort();
    if (k > stored + 1 && t != kKeep && !t.empty()) std::abort();
  }
  return 0;
}
