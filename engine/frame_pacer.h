#pragma once
// Frame pacing in 16.16 fixed-point milliseconds: at 60 frames per second the
// whole-millisecond periods alternate 16 and 17 without drift. A frame that
// is late keeps the schedule (the next ones catch up); a frame late by three
// periods or more asks for the next presentation to be skipped, unless it is
// 250 ms or more late, which re-synchronises the schedule instead. All time
// differences are signed, so the 32-bit clock may wrap.
#include <cstdint>
#include <functional>

namespace kivra::engine {

inline constexpr int kMinFramesPerSecond = 1;
inline constexpr int kMaxFramesPerSecond = 1000;
inline constexpr std::int32_t kResyncLateMs = 250;

// 16.16 milliseconds of one frame; the rate is clamped to 1..1000 first.
std::uint32_t frame_period_fixed(int frames_per_second);
// Whole milliseconds of one frame (for sleeping while minimised).
std::uint32_t frame_period_ms(int frames_per_second);

struct FrameRateStats {
  std::uint32_t frames_this_second = 0;
  std::uint32_t presents_this_second = 0;
  std::uint32_t frames_last_second = 0;
  std::uint32_t presents_last_second = 0;
  std::uint32_t rollover_second = 0;  // clock second of the last roll-over
};

class FramePacer {
public:
  using NowFn = std::function<std::uint32_t()>;
  using SleepFn = std::function<void(std::uint32_t)>;
  FramePacer(NowFn now, SleepFn sleep);

  // Starts the schedule at the current time and clears the statistics.
  void reset();
  // Starts the schedule again at the current time, keeping the statistics:
  // after a modal box the frames it held up are not caught up.
  void rebase();
  // Sleeps until the next frame is due; true when the next compose and
  // present should be skipped.
  bool pace();
  void count_present() { ++stats_.presents_this_second; }

  int frames_per_second = 60;
  bool frame_skip_allowed = true;
  // Called as the pacing wait begins (before the sleep) and as it ends
  // (after the clock was read again): the frame thread's meeting with the
  // main thread in threaded-frames mode. Unset: nothing.
  std::function<void()> wait_begins, wait_ends;

  const FrameRateStats& stats() const { return stats_; }
  std::uint16_t fraction() const { return fraction_; }
  std::uint32_t reference_time() const { return reference_; }
  std::uint32_t last_whole_ms() const { return last_whole_; }

private:
  NowFn now_;
  SleepFn sleep_;
  std::uint16_t fraction_ = 0;
  std::uint32_t reference_ = 0;
  std::uint32_t last_whole_ = 0;
  FrameRateStats stats_;
};

}  // namespace kivra::engine
