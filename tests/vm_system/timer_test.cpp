#include <gtest/gtest.h>

#include "system_harness.h"

namespace kivra::vm::testing {
namespace {

// Lies 0x100 before the wrap. Adding 0x300 leaves the clock at 0x200, and 0x200 - 0xFFFFFF00 in
// unsigned 32-bit arithmetic is 0x300 again.
constexpr std::uint32_t near_wrap = 0xFFFFFF00u;

TEST(ScriptTimers, RunAcrossTheClockWrap) {
  SystemHarness h;
  h.clock = near_wrap;
  h.vm.timers().time_bases.fill(near_wrap);
  EXPECT_EQ(h.get(1, 1), 0);
  h.clock += 0x300;  // wraps to 0x200
  EXPECT_EQ(h.clock, 0x200u);
  for (std::uint32_t e = 1; e <= 4; ++e) EXPECT_EQ(h.get(1, e), 0x300) << e;
  EXPECT_EQ(h.get(111), 0x300);
  EXPECT_EQ(h.get(1, 0), 0x200);
  EXPECT_EQ(h.get(1, 5), 0);
}

TEST(ScriptTimers, StopAndResumeOneWhileTheOthersRun) {
  SystemHarness h;
  h.clock = near_wrap;
  h.vm.timers().time_bases.fill(near_wrap);
  h.clock += 100;
  h.sys->set_timer_running(1, false);
  h.sys->set_timer_running(1, false);  // no change: the stop time stays
  h.clock += 1000;                     // across the wrap
  EXPECT_EQ(h.sys->timer(1), 100u);
  EXPECT_EQ(h.sys->timer(0), 1100u);
  h.sys->set_timer_running(1, true);
  h.sys->set_timer_running(1, true);
  EXPECT_EQ(h.sys->timer(1), 100u);  // goes on from where it stood
  h.clock += 50;
  EXPECT_EQ(h.sys->timer(1), 150u);
  EXPECT_EQ(h.sys->timer(0), 1150u);
  EXPECT_EQ(h.get(1, 2), 150);
  EXPECT_EQ(h.get(1, 3), 1150);
}

TEST(ScriptTimers, EnginePausesDoNotCountForRunningTimers) {
  SystemHarness h;
  bool active = true;
  h.window_active = [&] { return active; };
  h.vm.timers().run_while_inactive = false;
  h.clock = near_wrap;
  h.vm.timers().time_bases.fill(near_wrap);
  h.clock += 10;
  h.sys->set_timer_running(2, false);
  active = false;
  h.vm.check_activation();
  ASSERT_TRUE(h.vm.paused());
  h.clock += 5000;
  active = true;
  h.vm.check_activation();
  ASSERT_FALSE(h.vm.paused());
  h.clock += 20;
  EXPECT_EQ(h.sys->timer(0), 30u);
  EXPECT_EQ(h.sys->timer(2), 10u);  // stopped: stands still anyway
  h.sys->set_timer_running(2, true);
  h.clock += 1;
  EXPECT_EQ(h.sys->timer(2), 11u);
}

}  // namespace
}  // namespace kivra::vm::testing
