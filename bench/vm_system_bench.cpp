// Speed of the text file readers and the system variable reads: the field
// reader over a 5 MB comma-separated file into a 10^6-element text array
// and the line reader over 100k lines, both run as script commands, each
// against a plain split of the same bytes into the same strings (the least
// work any reader must do); and reads of the clock, a timer and a key
// counter through the system-variable hook.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "base/report.h"
#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "vm/core/vm.h"
#include "vm/system/install.h"

using namespace kivra;
using kbn::BodyArgument;
using kbn::ExpressionEncoder;

namespace {


constexpr std::uint16_t kArray = 1000;

struct Machine {
  RecordingReporter reporter;
  vm::MemoryProgram program;
  vm::Vm machine{reporter};
  std::string file;
  std::unique_ptr<vm::system::TextReaders> readers;

  Machine(std::uint32_t elements, std::string bytes) : file(std::move(bytes)) {
    vm::system::describe_text_reader_arguments(program.mutable_commands());
    readers = vm::system::install_text_readers(machine, [this](std::string_view) {
      return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(file.begin(), file.end()));
    });
    compiled::VariableDecl d;
    d.var = kArray;
    d.type = vm::type_text;
    d.dims = {elements};
    program.declare(d);
    program.set_highest_variable(1100);
  }
  // Declares the array and places the command; run_frame() then carries it out.
  bool start(vm::Command command) {
    namespace ids = vm::args::read_fields;
    static_assert(ids::file == vm::args::read_lines::file && ids::var == vm::args::read_lines::var);
    kbn::BodyBuilder b;
    b.add(static_cast<std::uint8_t>(command),
          {BodyArgument::expr(ids::file, 3, kbn::text_expression("table.csv")),
           BodyArgument::expr(ids::var, 1, ExpressionEncoder().variable(kArray).take())},
          1);
    b.add(static_cast<std::uint8_t>(vm::Command::quit), {}, 2);
    program.add_file(0, "bench", b.build());
    program.add_label("SYSTEM_START", 0, 0);
    return machine.start_script_system(program);
  }
  bool run() {
    machine.run_frame();
    return reporter.requests.empty();
  }
  const std::vector<std::string>& texts() { return machine.variables()[kArray].texts; }
};

// The peer: split at commas and line feeds into preallocated strings.
void plain_split(const std::string& s, std::vector<std::string>& out, char separator) {
  std::size_t k = 0, start = 0;
  for (std::size_t i = 0; i < s.size() && k < out.size(); ++i) {
    const char c = s[i];
    if (c == separator || c == '\n') {
      std::size_t end = i;
      if (end > start && s[end - 1] == '\r') --end;
      out[k++].assign(s, start, end - start);
      start = i + 1;
    }
  }
}

std::string make_csv(std::size_t bytes) {
  std::string s;
  s.reserve(bytes + 64);
  int n = 0;
  while (s.size() < bytes) {
    s += "item" + std::to_string(n) + ",\x82\xa0\x82\xa2 " + std::to_string(n % 97) + ",\"q,x\"\r\n";
    ++n;
  }
  return s;
}

void fields_benchmark() {
  const std::string csv = make_csv(5u << 20);
  Machine m(1000000, csv);
  bool ok = m.start(vm::Command::read_fields);
  const double ours = bench::seconds_of([&] { ok = ok && m.run(); });
  if (!ok) {
    std::printf("field reader failed\n");
    return;
  }
  std::vector<std::string> peer(1000000);
  const double plain = bench::seconds_of([&] { plain_split(csv, peer, ','); });
  std::printf("BENCH field_reader_5mb %.1f ms\n", ours * 1e3);
  std::printf("BENCH field_reader_throughput %.1f MB/s\n", static_cast<double>(csv.size()) / 1e6 / ours);
  std::printf("RATIO field_reader_vs_plain_split %.3f\n", plain / ours);
  if (m.texts()[1] != "\x82\xa0\x82\xa2 0") std::printf("unexpected field %s\n", m.texts()[1].c_str());
}

void lines_benchmark() {
  std::string text;
  for (int n = 0; n < 100000; ++n) text += "line " + std::to_string(n) + " of the script's data\r\n";
  Machine m(100002, text);
  bool ok = m.start(vm::Command::read_lines);
  const double ours = bench::seconds_of([&] { ok = ok && m.run(); });
  if (!ok) {
    std::printf("line reader failed\n");
    return;
  }
  std::vector<std::string> peer(100002);
  const double plain = bench::seconds_of([&] { plain_split(text, peer, '\n'); });
  std::printf("BENCH line_reader_100k %.1f ms\n", ours * 1e3);
  std::printf("RATIO line_reader_vs_plain_split %.3f\n", plain / ours);
}

void reads_benchmark() {
  RecordingReporter reporter;
  std::uint32_t clock = 5;
  vm::VmServices services;
  services.now_ms = [&] { return clock; };
  vm::Vm machine(reporter, services);
  auto sys = vm::system::install_system_variables(machine, nullptr, {});
  constexpr int kReads = 3000000;
  std::int64_t sum = 0;
  const double t = bench::seconds_of([&] {
    for (int k = 0; k < kReads; ++k) {
      sum += sys->read_integer(machine, 1, static_cast<std::uint32_t>(k & 3) + 1);
      sum += sys->read_integer(machine, 144, static_cast<std::uint32_t>(k & 1023));
      sum += sys->read_integer(machine, 49, 0);
    }
  });
  std::printf("BENCH system_variable_read %.2f ns\n", t * 1e9 / (3.0 * kReads));
  if (sum == 42) std::printf("\n");
}

}  // namespace

int main() {
  fields_benchmark();
  lines_benchmark();
  reads_benchmark();
  return 0;
}
