/*
 * Checks a hand-driven clock and the real one through the same two readings: a 32-bit millisecond
 * count that wraps, and a 64-bit nanosecond count that keeps growing when it does.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace kivra::platform {
namespace {

TEST(FakeClock, MillisecondsWrapWhileMonotonicTimeKeepsGrowing) {
  // The start is 16 ms short of 2^32, so advancing by 0x10 lands exactly on 0.
  FakeClock clock(0xFFFFFFF0u);
  const std::uint32_t start = clock.now_ms();
  const std::uint64_t start_ns = clock.monotonic_ns();
  clock.advance(0x10);
  EXPECT_EQ(clock.now_ms(), 0u);
  clock.sleep_ms(0x10);
  EXPECT_EQ(clock.now_ms(), 0x10u);
  // Unsigned differences stay right across the wrap.
  EXPECT_EQ(static_cast<std::uint32_t>(clock.now_ms() - start), 0x20u);
  EXPECT_EQ(clock.monotonic_ns() - start_ns, 0x20u * 1000000u);
  EXPECT_EQ(clock.sleep_calls(), 1u);
  EXPECT_EQ(clock.elapsed_ms(), 0x20u);
}

TEST(FakeClock, SetMillisecondsLeavesMonotonicTimeAlone) {
  FakeClock clock(100);
  clock.advance(5);
  clock.set_ms(7);
  EXPECT_EQ(clock.now_ms(), 7u);
  // Only the 5 ms advanced count here; neither the starting 100 nor set_ms reaches this reading.
  EXPECT_EQ(clock.monotonic_ns(), 5u * 1000000u);
}

TEST(SystemClock, SleepingMovesBothClocksForward) {
  SystemClock clock;
  const std::uint64_t ns = clock.monotonic_ns();
  const std::uint32_t ms = clock.now_ms();
  clock.sleep_ms(3);
  EXPECT_GE(clock.monotonic_ns() - ns, 3u * 1000000u);
  EXPECT_GE(static_cast<std::uint32_t>(clock.now_ms() - ms), 2u);  // truncation can cost one
}

}  // namespace
}  // namespace kivra::platform
