// Label search over 50k labels (hit and miss) against a plain scan by
// name, loading a 200k-instruction body against a few-millisecond budget,
// and reading a large declaration table.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/report.h"
#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "tools/kbn/kbn_writers.h"
#include "tools/kbn/label_builder.h"
#include "vm/compiled/constant_text.h"
#include "vm/compiled/script_body.h"
#include "vm/compiled/variable_decls.h"

namespace {

using namespace kivra;
using Clock = std::chrono::steady_clock;

// Times one call of f per round with no warm-up and keeps the shortest. Callers put a whole batch
// of work into f and divide by its size themselves.
template <class F>
double best_seconds(int rounds, F&& f) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// Drops what the readers report, so they get the Reporter they need and no output lands in the
// timings.
class NullReporter : public Reporter {
public:
  void report(const ReportRequest&) override {}
};

}  // namespace

int main() {
  constexpr std::size_t kLabels = 50000;
  std::vector<compiled::LabelRecord> plain;
  for (std::size_t i = 0; i < kLabels; ++i)
    plain.push_back({"scene_" + std::to_string(i * 7919 % 100003), 0, static_cast<std::uint32_t>(i), 0, 0, 0});
  const auto table = kbn::make_label_table(plain);
  std::vector<std::string> hits, misses;
  for (std::size_t i = 0; i < 2000; ++i) {
    hits.push_back(table.labels[(i * 25013) % kLabels].name);
    misses.push_back("absent_" + std::to_string(i));
  }
  volatile std::int64_t sink = 0;
  auto search = [&](const std::vector<std::string>& names) {
    for (const auto& n : names) sink = sink + table.find_label(n);
  };
  auto scan = [&](const std::vector<std::string>& names) {
    for (const auto& n : names) {
      std::int64_t found = -1;
      for (std::size_t i = 0; i < table.labels.size(); ++i)
        if (table.labels[i].name == n) {
          found = static_cast<std::int64_t>(i);
          break;
        }
      sink = sink + found;
    }
  };
  const double t_hit = best_seconds(5, [&] { search(hits); });
  const double t_miss = best_seconds(5, [&] { search(misses); });
  const double t_scan_hit = best_seconds(2, [&] { scan(hits); });
  std::printf("BENCH find_label_hit_50k %.1f ns\n", t_hit / hits.size() * 1e9);
  std::printf("BENCH find_label_miss_50k %.1f ns\n", t_miss / misses.size() * 1e9);
  std::printf("RATIO find_label_hit_vs_name_scan %.1f\n", t_scan_hit / t_hit);

  // A body of 200k instructions: a quarter are jumps to constant labels.
  constexpr std::size_t kInstructions = 200000;
  kbn::BodyBuilder b;
  for (std::size_t i = 0; i < kInstructions; ++i) {
    if (i % 4 == 0) {
      b.add(catalog::Command::jump,
            {kbn::BodyArgument::expr(catalog::args::jump::label, 3,
                                     kbn::text_expression(table.labels[i % kLabels].name))},
            static_cast<std::uint32_t>(i));
    } else {
      kbn::ExpressionEncoder e;
      e.variable(1000).integer(static_cast<std::int64_t>(i)).op('+');
      b.add(catalog::Command::assign,
            {kbn::BodyArgument::expr(catalog::args::assign::target, 1,
                                     kbn::ExpressionEncoder().variable(1001, kbn::kPrefixReference).take()),
             kbn::BodyArgument::expr(catalog::args::assign::value, 1, e.take())},
            static_cast<std::uint32_t>(i));
    }
  }
  const auto key = compiled::ScriptKey::from_default_text();
  const auto file = kbn::write_script_body(b.build(), key);
  NullReporter reporter;
  std::size_t resolved = 0;
  const double t_load = best_seconds(5, [&] {
    auto body = compiled::read_script_body(file, key, "kvbin\\kvt00000.kbn", reporter);
    compiled::resolve_constant_labels(*body, [&](std::span<const std::uint8_t> e) -> std::optional<std::uint32_t> {
      auto name = compiled::constant_text_value(e);
      if (!name) return std::nullopt;
      auto i = table.find_label(*name);
      return i < 0 ? std::nullopt : std::optional(static_cast<std::uint32_t>(i));
    });
    resolved = 0;
    for (const auto& a : body->arguments) resolved += a.length >= compiled::kResolvedLabelBase;
  });
  const double t_read = best_seconds(5, [&] {
    sink = sink + compiled::read_script_body(file, key, "kvbin\\kvt00000.kbn", reporter)->instruction_count();
  });
  std::printf("BENCH body_read_200k_without_labels %.2f ms\n", t_read * 1e3);
  std::printf("RATIO body_read_200k_vs_5ms %.2f\n", 0.005 / t_read);
  std::printf("BENCH body_load_200k %.2f ms (%zu bytes, %zu labels resolved)\n", t_load * 1e3, file.size(), resolved);
  // The budget for loading a large file while a game runs: 5 ms.
  std::printf("RATIO body_load_200k_vs_5ms %.2f\n", 0.005 / t_load);

  // The largest declaration table the count allows, mixed value types.
  compiled::VariableDecls decls;
  for (std::size_t i = 0; i < 65535; ++i) {
    compiled::VariableDecl d;
    d.var = static_cast<std::uint16_t>(1000 + i % 60000);
    d.type = static_cast<std::uint8_t>(1 + i % 3);
    if (i % 5 == 0) d.dims = {10, 10};
    if (d.type == compiled::kTypeText) d.initial_tokens = kbn::text_expression("initial");
    decls.decls.push_back(std::move(d));
  }
  const auto kvv = kbn::write_variable_decls(decls);
  const double t_kvv = best_seconds(5, [&] { sink = sink + compiled::read_variable_decls(kvv, reporter)->decls.size(); });
  std::printf("BENCH kvv_read_65535_declarations %.2f ms (%zu bytes)\n", t_kvv * 1e3, kvv.size());
  (void)sink;
  return 0;
}
