#include "engine/frame_pacer.h"

#include <algorithm>
#include <utility>

namespace kivra::engine {

std::uint32_t frame_period_fixed(int fps) {
  fps = std::clamp(fps, kMinFramesPerSecond, kMaxFramesPerSecond);
  // 65,536,000 fits in 32 bits and the clamp rules out a zero divisor; 60 gives 1092266, which is
  // 16 ms and 43690/65536.
  return (1000u * 65536u) / static_cast<std::uint32_t>(fps);
}

std::uint32_t frame_period_ms(int fps) { return frame_period_fixed(fps) >> 16; }

FramePacer::FramePacer(NowFn now, SleepFn sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {
  reset();
}

void FramePacer::reset() {
  reference_ = now_();
  fraction_ = 0;
  stats_ = {};
  stats_.rollover_second = reference_ / 1000;
}

void FramePacer::rebase() {
  reference_ = now_();
  fraction_ = 0;
}

bool FramePacer::pace() {
  std::uint32_t acc = fraction_ + frame_period_fixed(frames_per_second);
  fraction_ = static_cast<std::uint16_t>(acc & 0xFFFF);
  const std::int32_t whole = static_cast<std::int32_t>(acc >> 16);
  last_whole_ = static_cast<std::uint32_t>(whole);
  std::uint32_t now = now_();
  std::int32_t elapsed = static_cast<std::int32_t>(now - reference_);
  bool skip = false;
  if (elapsed < -kResyncLateMs) {
    // The clock went back (or the schedule is far ahead): start afresh.
    reference_ = now;
    elapsed = 0;
  }
  if (wait_begins) wait_begins();
  if (elapsed < whole) {
    sleep_(static_cast<std::uint32_t>(whole - elapsed));
    reference_ += static_cast<std::uint32_t>(whole);
    now = now_();
  } else {
    std::int32_t late = elapsed - whole;
    if (late >= kResyncLateMs) {
      // Too far behind to catch up: re-synchronise, and never skip for it.
      late = 0;
      reference_ = now;
    } else {
      // The next period starts where this one should have ended.
      reference_ = now - static_cast<std::uint32_t>(late);
    }
    skip = late >= 3 * whole && frame_skip_allowed;
  }
  if (now / 1000 != stats_.rollover_second) {
    stats_.frames_last_second = stats_.frames_this_second;
    stats_.presents_last_second = stats_.presents_this_second;
    stats_.presents_this_second = 0;
    stats_.rollover_second = now / 1000;
    stats_.frames_this_second = 0;
  }
  ++stats_.frames_this_second;
  if (wait_ends) wait_ends();
  return skip;
}

}  // namespace kivra::engine
