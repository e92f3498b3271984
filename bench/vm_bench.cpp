// Speed of the script machine: a counted loop with an if, an assignment and
// a modulo against the same loop in Lua 5.4 (when lua5.4 is installed), a
// no-op loop, calls with parameters, a walk over 1000 waiting tasks, and
// the named trees with 100k children.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sched.h>
#include <string>

#include "bench/bench_support.h"
#include "base/report.h"
#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "vm/core/vm.h"

using namespace kivra;
using kbn::BodyArgument;
using kbn::ExpressionEncoder;

namespace {


// Processor time, the clock Lua's os.clock reads: on a loaded machine the
// wall clock would also count the time either side waited for a processor.
double cpu_seconds_of(auto&& f) {
  const std::clock_t t0 = std::clock();
  f();
  return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
}

std::vector<std::uint8_t> num(std::int64_t v) { return ExpressionEncoder().integer(v).take(); }
std::vector<std::uint8_t> var(std::uint16_t n) { return ExpressionEncoder().variable(n).take(); }
BodyArgument arg(std::uint8_t n, std::vector<std::uint8_t> t, std::uint8_t type = 1, std::uint8_t op = 0) {
  return BodyArgument::expr(n, type, std::move(t), op);
}
BodyArgument target(std::uint8_t n, std::uint32_t ip) { return BodyArgument::jump_target(n, ip); }

struct Machine {
  RecordingReporter reporter;
  vm::MemoryProgram program;
  vm::Vm machine{reporter};
  void declare_int(std::uint16_t n) {
    compiled::VariableDecl d;
    d.var = n;
    program.declare(d);
  }
  bool run(const kbn::BodyBuilder& b) {
    program.add_file(0, "bench", b.build());
    program.add_label("SYSTEM_START", 0, 0);
    if (!machine.start_script_system(program)) return false;
    machine.run_frame();
    return reporter.requests.empty();
  }
};

constexpr std::int64_t kLoop = 10000000;

// for 1..N { i += 1; if (i % 3 == 0) s += i }
double our_loop(std::int64_t& result, std::int64_t count = kLoop) {
  Machine m;
  m.declare_int(1000);
  m.declare_int(1001);
  kbn::BodyBuilder b;
  auto cond = ExpressionEncoder().variable(1000).integer(3).op('%').integer(0).op('=').take();
  b.add(catalog::Command::loop_head,
        {arg(catalog::args::loop_head::count, num(count)), target(catalog::args::loop_head::end, 5)});
  b.add(catalog::Command::assign,
        {arg(catalog::args::assign::target, var(1000), 1, 1), arg(catalog::args::assign::value, num(1))});
  b.add(catalog::Command::block_head,
        {arg(catalog::args::block_head::cond, cond), target(catalog::args::block_head::next, 0),
         target(catalog::args::block_head::end, 4)});
  b.add(catalog::Command::assign,
        {arg(catalog::args::assign::target, var(1001), 1, 1), arg(catalog::args::assign::value, var(1000))});
  b.add(catalog::Command::block_end);
  b.add(catalog::Command::loop_end);
  b.add(catalog::Command::quit);
  double t = cpu_seconds_of([&] {
    if (!m.run(b)) std::printf("vm loop failed\n");
  });
  result = m.machine.variables()[1001].integers[0];
  return t;
}

double lua_loop() {
  const char* script =
      "local t0 = os.clock() local i, s = 0, 0 "
      "for k = 1, 10000000 do i = i + 1 if i % 3 == 0 then s = s + i end end "
      "io.write(string.format('%.6f %d', os.clock() - t0, s))";
  const std::string cmd = std::string("lua5.4 -e \"") + script + "\" 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  double t = -1;
  long long s = 0;
  if (std::fscanf(p, "%lf %lld", &t, &s) != 2) t = -1;
  pclose(p);
  return t;
}

double noop_loop() {
  Machine m;
  kbn::BodyBuilder b;
  b.add(catalog::Command::loop_head,
        {arg(catalog::args::loop_head::count, num(kLoop)), target(catalog::args::loop_head::end, 2)});
  b.add(catalog::Command::nop);
  b.add(catalog::Command::loop_end);
  b.add(catalog::Command::quit);
  return bench::seconds_of([&] { m.run(b); });
}

// 10^6 calls with two integer and one text parameter, returning one value.
double call_loop() {
  Machine m;
  kbn::BodyBuilder b;
  const std::uint16_t word = 2 << 3 | 1 << 9;
  b.add(catalog::Command::loop_head,
        {arg(catalog::args::loop_head::count, num(1000000)), target(catalog::args::loop_head::end, 2)});
  b.add(catalog::Command::call,
        {arg(catalog::args::call::label, kbn::text_expression("F")), arg(catalog::args::call::i1, num(5)),
         arg(catalog::args::call::i2, num(6)), arg(catalog::args::call::t1, kbn::text_expression("abc"))},
        0, word);
  b.add(catalog::Command::loop_end);
  b.add(catalog::Command::quit);
  b.add(catalog::Command::return_, {arg(catalog::args::return_::i1, num(1))}, 0, 1 << 3);  // F
  m.program.add_label("F", 0, 4);
  return bench::seconds_of([&] { m.run(b); });
}

double walk_waiting_tasks(int tasks, int frames) {
  Machine m;
  kbn::BodyBuilder b;
  for (int k = 0; k < tasks; ++k) {
    const std::string name = "t" + std::to_string(k);
    b.add(catalog::Command::task, {BodyArgument::expr(catalog::args::task::path, 1, kbn::text_expression(name)),
                                   arg(catalog::args::task::order, num(k + 1)),
                                   BodyArgument::expr(catalog::args::task::label, 1, kbn::text_expression("W"))});
  }
  const auto wait_at = static_cast<std::uint32_t>(b.size());
  b.add(catalog::Command::wait, {arg(catalog::args::wait::frames, num(-1))});
  b.add(catalog::Command::wait, {arg(catalog::args::wait::frames, num(-1))});  // W
  m.program.add_label("W", 0, wait_at + 1);
  if (!m.run(b)) std::printf("walk set-up failed\n");
  return bench::seconds_of([&] {
           for (int f = 0; f < frames; ++f) m.machine.run_frame();
         }) / frames;
}

void trees_bench() {
  constexpr int n = 100000;
  RecordingReporter rep;
  auto root = trees::make_root();
  std::vector<std::string> names;
  names.reserve(n);
  for (int k = 0; k < n; ++k) names.push_back("child" + std::to_string(k));
  std::mt19937 rng(5);
  const double t_insert = bench::seconds_of([&] {
    for (int k = 0; k < n; ++k)
      trees::create(*root, names[static_cast<std::size_t>(k)], trees::Kind::leaf,
                    static_cast<std::int64_t>(rng() % 1000), rep);
  });
  std::size_t found = 0;
  const double t_find = bench::seconds_of([&] {
    for (int k = 0; k < n; ++k) found += trees::find(*root, names[static_cast<std::size_t>(k)], trees::Kind::leaf) != nullptr;
  });
  const double t_unlink = bench::seconds_of([&] {
    for (int k = 0; k < n; k += 2) trees::unlink(*trees::find(*root, names[static_cast<std::size_t>(k)], trees::Kind::leaf));
  });
  if (found != static_cast<std::size_t>(n)) std::printf("tree find missed\n");
  auto ascending = trees::make_root();
  const double t_append = bench::seconds_of([&] {
    for (int k = 0; k < n; ++k)
      trees::create(*ascending, names[static_cast<std::size_t>(k)], trees::Kind::leaf, k, rep);
  });
  std::printf("BENCH tree_insert_ascending_100k %.1f ns/node\n", t_append * 1e9 / n);
  std::printf("BENCH tree_insert_100k %.1f ns/node\n", t_insert * 1e9 / n);
  std::printf("BENCH tree_find_100k %.1f ns/find\n", t_find * 1e9 / n);
  std::printf("BENCH tree_find_unlink_50k %.1f ns/node\n", t_unlink * 1e9 / (n / 2));
}

}  // namespace

// "vm_bench loop" measures only the loop against Lua (for repeated runs
// while tuning); "vm_bench count N" runs only our loop, once, N times round
// (for instruction counts under a profiler).
int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "count") {
    const std::int64_t n = std::atoll(argv[2]);
    std::int64_t sum = 0;
    our_loop(sum, n);
    const std::int64_t m = n / 3;
    if (sum != 3 * m * (m + 1) / 2) std::printf("vm loop gave %lld\n", static_cast<long long>(sum));
    return 0;
  }
  const bool loop_only = argc > 1 && std::string(argv[1]) == "loop";
  // Both loops on one processor (the Lua child inherits the mask): on a
  // shared machine processors run at different speeds, and the ratio
  // should compare the two machines, not where each happened to land.
  if (const int cpu = sched_getcpu(); cpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  // Each side's best of five runs, taken in turns, so a burst of load on
  // the machine does not decide the ratio.
  std::int64_t sum = 0;
  double ours = 1e9, lua = -1;
  for (int run = 0; run < 5; ++run) {
    ours = std::min(ours, our_loop(sum));
    const double l = lua_loop();
    if (l > 0) lua = lua < 0 ? l : std::min(lua, l);
  }
  // 1 loop head, then per iteration 4 instructions plus the if body a third
  // of the time.
  const double instructions = 1.0 + kLoop * 4.0 + kLoop / 3.0;
  std::printf("BENCH vm_assignment_loop %.1f Minstr/s\n", instructions / ours / 1e6);
  std::printf("BENCH vm_loop_10m %.3f s\n", ours);
  if (sum != 16666668333333LL) std::printf("vm loop gave %lld\n", static_cast<long long>(sum));
  if (lua > 0) {
    std::printf("BENCH lua54_loop_10m %.3f s\n", lua);
    std::printf("RATIO vm_loop_vs_lua54 %.3f\n", lua / ours);
  } else {
    std::printf("(lua5.4 not found: no vm_loop_vs_lua54 ratio)\n");
  }
  if (loop_only) return 0;
  std::printf("BENCH vm_noop_loop %.1f ns/instr\n", noop_loop() * 1e9 / (2.0 * kLoop));
  std::printf("BENCH vm_calls %.0f calls/s\n", 1000000 / call_loop());
  std::printf("BENCH vm_walk_1000_waiting %.1f us/walk\n", walk_waiting_tasks(1000, 200) * 1e6);
  trees_bench();
  return 0;
}
