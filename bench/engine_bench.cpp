// The engine shell's own costs: one empty frame step (all stages stand-ins,
// pacing on a fake clock so nothing sleeps), and how closely the pacing holds
// 60 frames per second on the real clock over 600 frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "platform/platform.h"

using namespace kivra;

namespace {

std::filesystem::path make_game() {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() / ("kivra-bench-" + std::to_string(rd()));
  std::filesystem::create_directories(p / "kvbin");
  return p;
}

double empty_frame_step_ns(const std::filesystem::path& game) {
  platform::PlatformOptions po;
  po.backend = platform::Backend::headless;
  po.fake_clock = true;
  po.lock_folder = (game / "locks").string();
  std::filesystem::create_directories(po.lock_folder);
  auto plat = platform::make_headless_platform(po);
  engine::EngineOptions o;
  o.game_folder = game;
  engine::Engine e(*plat, std::move(o));
  e.frame_stage(kivra::FrameStageId::present) = [] { return 0; };  // no window copy: the shell alone
  if (!e.enter() || !e.start_up()) return -1;
  const int frames = 200000;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) e.frame_step();
  auto t1 = std::chrono::steady_clock::now();
  e.shut_down();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / frames;
}

void period_error_at_60fps() {
  platform::SystemClock clock;
  engine::FramePacer pacer([&] { return clock.now_ms(); }, [&](std::uint32_t ms) { clock.sleep_ms(ms); });
  pacer.frames_per_second = 60;
  pacer.reset();
  std::vector<double> errors;
  std::uint64_t last = clock.monotonic_ns();
  for (int i = 0; i < 600; ++i) {
    pacer.pace();
    std::uint64_t now = clock.monotonic_ns();
    double period_ms = static_cast<double>(now - last) / 1e6;
    errors.push_back(std::abs(period_ms - static_cast<double>(pacer.last_whole_ms())));
    last = now;
  }
  double mean = 0;
  for (double e : errors) mean += e;
  mean /= static_cast<double>(errors.size());
  std::sort(errors.begin(), errors.end());
  double p99 = errors[errors.size() * 99 / 100];
  std::printf("BENCH engine_period_error_mean_60fps %.3f ms\n", mean);
  std::printf("BENCH engine_period_error_p99_60fps %.3f ms\n", p99);
}

}  // namespace

int main() {
  auto game = make_game();
  double ns = empty_frame_step_ns(game);
  std::printf("BENCH engine_empty_frame_step %.1f ns\n", ns);
  // A frame at 60 fps lasts 16.7 ms; the shell's share of it, as a ratio of
  // the frame budget to its cost.
  if (ns > 0) std::printf("RATIO engine_frame_budget_over_step_cost %.0f\n", 16.6e6 / ns);
  period_error_at_60fps();
  std::error_code ec;
  std::filesystem::remove_all(game, ec);
  return 0;
}
