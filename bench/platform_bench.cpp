// Platform figures that frame pacing and file loading lean on: how far a
// 1 ms sleep overshoots (pacing sleeps the rest of each frame), and what
// resolving a game file name costs next to a bare stat() of the host path,
// with the exact name and with a name whose letter case differs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host_files.h"

namespace {
double now_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int main() {
  kivra::platform::SystemClock clock;
  std::vector<double> over;
  for (int i = 0; i < 300; ++i) {
    std::uint64_t t0 = clock.monotonic_ns();
    clock.sleep_ms(1);
    over.push_back(static_cast<double>(clock.monotonic_ns() - t0) / 1000.0 - 1000.0);
  }
  std::sort(over.begin(), over.end());
  double mean = 0;
  for (double o : over) mean += o;
  mean /= static_cast<double>(over.size());
  std::printf("BENCH sleep_1ms_overshoot_mean %.1f us\n", mean);
  std::printf("BENCH sleep_1ms_overshoot_p99 %.1f us\n", over[over.size() * 99 / 100]);

  std::string root = "/tmp/kvp-bench-XXXXXX";
  if (!::mkdtemp(root.data())) return 1;
  std::filesystem::create_directories(root + "/CG/EV");
  for (int i = 0; i < 500; ++i) std::ofstream(root + "/CG/EV/EV" + std::to_string(i) + ".PNG") << "x";
  // Game folders are settled: their listings are old, so they can be cached.
  const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* f : {"", "/CG", "/CG/EV"}) ::utimensat(AT_FDCWD, (root + f).c_str(), old_times, 0);
  kivra::platform::HostFiles files(root);
  const int n = 20000;
  volatile bool sink = false;
  const std::string host = root + "/CG/EV/EV250.PNG";
  double t0 = now_s();
  for (int i = 0; i < n; ++i) {
    struct stat st{};
    sink = ::stat(host.c_str(), &st) == 0;
  }
  double t_stat = (now_s() - t0) / n;
  t0 = now_s();
  for (int i = 0; i < n; ++i) sink = files.resolve("CG\\EV\\EV250.PNG").has_value();
  double t_exact = (now_s() - t0) / n;
  t0 = now_s();
  for (int i = 0; i < n; ++i) sink = files.resolve("cg\\ev\\ev250.png").has_value();
  double t_folded = (now_s() - t0) / n;
  std::printf("BENCH resolve_exact %.2f us\n", t_exact * 1e6);
  std::printf("BENCH resolve_case_folded %.2f us\n", t_folded * 1e6);
  std::printf("RATIO resolve_exact_vs_stat %.3f\n", t_stat / t_exact);
  std::filesystem::remove_all(root);
  (void)sink;
  return 0;
}
