// Throughput of the two hashes against a plain byte sum over the same data.
#include "base/hashes.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {
// Times one call of f on the steady clock, which can't jump backwards, and returns seconds as a
// double.
template <class F>
double seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main() {
  std::vector<std::uint8_t> data(64 << 20);
  // The cast keeps the low byte, so the pattern is the same every run: i = 2 gives 269, stored as
  // 13.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
  // A store to a volatile must happen, so the optimiser can't drop the loops whose results end
  // here.
  volatile std::uint32_t sink = 0;
  double mb = data.size() / 1e6;
  double t_sum = seconds([&] {
    std::uint32_t s = 0;
    for (auto b : data) s += b;
    sink = s;
  });
  double t_m = seconds([&] { sink = kivra::murmur2(data.data(), data.size()); });
  double t_c = seconds([&] { sink = kivra::crc32(data.data(), data.size()); });
  std::printf("BENCH murmur2_throughput %.0f MB/s\n", mb / t_m);
  std::printf("BENCH crc32_throughput %.0f MB/s\n", mb / t_c);
  std::printf("RATIO murmur2_vs_byte_sum %.2f\n", t_sum / t_m);
  (void)sink;
  return 0;
}
