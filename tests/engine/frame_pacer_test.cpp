#include "engine/frame_pacer.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/clock.h"

namespace kivra::engine {
namespace {

struct PacerTest : ::testing::Test {
  explicit PacerTest(std::uint32_t start = 1000) : clock(start) {}
  platform::FakeClock clock;
  FramePacer pacer{[this] { return clock.now_ms(); }, [this](std::uint32_t ms) { clock.sleep_ms(ms); }};
};

TEST_F(PacerTest, SixtyFramesPerSecondAlternateSixteenAndSeventeenMilliseconds) {
  std::vector<std::uint32_t> ends{clock.now_ms()};
  for (int i = 0; i < 301; ++i) {
    EXPECT_FALSE(pacer.pace());
    ends.push_back(clock.now_ms());
  }
  EXPECT_EQ(ends[1] - ends[0], 16u);
  EXPECT_EQ(ends[2] - ends[1], 17u);
  EXPECT_EQ(ends[3] - ends[2], 16u);
  // The 300 frame-to-frame periods: 100 of 16 ms and 200 of 17 ms.
  std::map<std::uint32_t, int> counts;
  for (std::size_t i = 2; i < ends.size(); ++i) ++counts[ends[i] - ends[i - 1]];
  EXPECT_EQ(counts[16], 100);
  EXPECT_EQ(counts[17], 200);
  EXPECT_EQ(counts.size(), 2u);
  // Truncating the period to 16.16 loses under a millisecond in 300 frames.
  EXPECT_EQ(ends[300] - ends[0], 4999u);
}

TEST_F(PacerTest, FrameRateIsClampedWhereItIsUsed) {
  EXPECT_EQ(frame_period_fixed(0), frame_period_fixed(1));
  EXPECT_EQ(frame_period_fixed(-5), 65536000u);
  EXPECT_EQ(frame_period_fixed(100000), frame_period_fixed(1000));
  EXPECT_EQ(frame_period_ms(1000), 1u);
  pacer.frames_per_second = 0;
  pacer.pace();
  EXPECT_EQ(pacer.last_whole_ms(), 1000u);
}

TEST_F(PacerTest, LateFramesSkipOnlyFromThreePeriodsAndNeverFrom250Ms) {
  struct Case {
    std::uint32_t work_ms;
    bool skip;
  };
  // At 60 fps the whole period is 16 or 17 ms; late = work - period.
  const Case cases[] = {{16 + 40, false}, {17 + 60, true}, {16 + 249, true}, {16 + 250, false}, {16 + 2000, false}};
  for (const auto& c : cases) {
    pacer.reset();
    clock.advance(c.work_ms);
    EXPECT_EQ(pacer.pace(), c.skip) << c.work_ms;
  }
}

TEST_F(PacerTest, NoSkipWhenSkippingIsNotAllowed) {
  pacer.frame_skip_allowed = false;
  clock.advance(100);
  EXPECT_FALSE(pacer.pace());
}

TEST_F(PacerTest, AfterALateFrameTheScheduleCatchesUpWithoutAnUnpacedBurst) {
  clock.advance(16 + 40);  // first frame 40 ms late
  EXPECT_FALSE(pacer.pace());
  // Catching up: the reference sits where the period should have ended.
  EXPECT_EQ(pacer.reference_time(), 1016u);
  std::uint64_t sleeps_before = clock.sleep_calls();
  int unslept = 0;
  for (int i = 0; i < 10; ++i) {
    std::uint64_t s = clock.sleep_calls();
    pacer.pace();
    if (clock.sleep_calls() == s) ++unslept;
  }
  EXPECT_EQ(unslept, 2);  // 40 ms of debt paid by two frames, then paced again
  EXPECT_GT(clock.sleep_calls(), sleeps_before);
  // Back on the 60 fps grid: 11 frames after start.
  EXPECT_EQ(clock.now_ms(), 1000u + 183u);
}

TEST_F(PacerTest, VeryLateFrameResynchronises) {
  clock.advance(16 + 400);
  EXPECT_FALSE(pacer.pace());
  EXPECT_EQ(pacer.reference_time(), clock.now_ms());
  std::uint32_t t = clock.now_ms();
  pacer.pace();
  EXPECT_EQ(clock.now_ms() - t, 17u);  // one normal period, no burst
}

TEST_F(PacerTest, ReBasingAfterAModalBoxNeitherSkipsNorBursts) {
  // A box held the frame 100 ms: without re-basing the next frame skips
  // and the ones after it run unpaced to catch up.
  for (bool rebase : {false, true}) {
    pacer.reset();
    pacer.pace();
    for (int i = 0; i < 5; ++i) pacer.pace();
    const std::uint32_t frames_before = pacer.stats().frames_this_second;
    clock.advance(100);
    if (rebase) {
      pacer.rebase();
      EXPECT_EQ(pacer.stats().frames_this_second, frames_before);  // statistics are kept
    }
    const std::uint64_t sleeps = clock.sleep_calls();
    const bool skipped = pacer.pace();
    pacer.pace();
    EXPECT_EQ(skipped, !rebase);
    EXPECT_EQ(clock.sleep_calls() - sleeps, rebase ? 2u : 0u);
  }
}

TEST_F(PacerTest, StatisticsRollOverWhenTheSecondChanges) {
  for (int i = 0; i < 61; ++i) {
    pacer.pace();
    if (i % 2 == 0) pacer.count_present();
  }
  // Frame 60 ends at 1999 ms, frame 61 at 2016: the roll-over came with it.
  const auto& s = pacer.stats();
  EXPECT_EQ(s.frames_last_second, 60u);
  EXPECT_EQ(s.presents_last_second, 30u);
  EXPECT_EQ(s.frames_this_second, 1u);
  EXPECT_EQ(s.presents_this_second, 1u);
}

struct WrappingPacerTest : PacerTest {
  WrappingPacerTest() : PacerTest(0xFFFFFFFFu - 100) {}
};

TEST_F(WrappingPacerTest, PacingIsUnaffectedByTheClockWrapping) {
  std::uint64_t start = clock.elapsed_ms();
  for (int i = 0; i < 60; ++i) EXPECT_FALSE(pacer.pace());
  EXPECT_EQ(clock.elapsed_ms() - start, 999u);
  clock.advance(16 + 60);
  EXPECT_TRUE(pacer.pace());
}

}  // namespace
}  // namespace kivra::engine
