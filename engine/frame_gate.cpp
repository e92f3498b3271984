#include "engine/frame_gate.h"

#include <chrono>
#include <thread>

namespace kivra::engine {

bool FrameGate::wait_for_start() {
  std::unique_lock l(lock_);
  changed_.wait(l, [this] { return started_ || closed_; });
  return !closed_;
}

void FrameGate::start() {
  std::lock_guard l(lock_);
  started_ = true;
  changed_.notify_all();
}

void FrameGate::close() {
  std::lock_guard l(lock_);
  closed_ = true;
  changed_.notify_all();
}

std::uint64_t FrameGate::turns() const {
  std::lock_guard l(lock_);
  return turns_;
}

void FrameGate::pacing_wait_begins() {
  if (lockstep_) return;  // parks at the end, once the clock moved
  std::lock_guard l(lock_);
  ++parks_;
  parked_ = true;
  work_ = nullptr;
  changed_.notify_all();
}

void FrameGate::pacing_wait_ends() {
  if (lockstep_) {
    park(nullptr);
    return;
  }
  std::unique_lock l(lock_);
  const std::uint64_t id = parks_;  // this wait's park: only this thread parks
  if (served_ < id && ++unserved_ >= max_unserved_waits) {
    changed_.wait(l, [&] { return closed_ || (served_ >= id && !holding_); });
  } else {
    changed_.wait(l, [this] { return !holding_ || closed_; });
  }
  if (served_ >= id) unserved_ = 0;
  parked_ = false;
}

bool FrameGate::park(const std::function<void()>* work) {
  std::unique_lock l(lock_);
  if (closed_) return false;
  const std::uint64_t id = ++parks_;
  parked_ = true;
  work_ = work;
  changed_.notify_all();
  changed_.wait(l, [&] { return closed_ || (served_ >= id && !holding_); });
  parked_ = false;
  work_ = nullptr;
  return served_ >= id;
}

bool FrameGate::serve(int timeout_ms, const std::function<bool()>& may_turn, const std::function<void()>& pump) {
  std::unique_lock l(lock_);
  auto wanted = [this] { return !closed_ && parked_ && served_ < parks_; };
  if (!changed_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return closed_ || wanted(); }) || !wanted())
    return false;
  if (may_turn && !may_turn()) {
    // A background thread still works: look again in a millisecond.
    l.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  }
  const std::uint64_t id = parks_;
  const std::function<void()>* work = work_;
  holding_ = true;
  l.unlock();
  try {
    if (work) {
      (*work)();
    } else {
      pump();
    }
  } catch (...) {
    l.lock();
    holding_ = false;
    served_ = id;
    changed_.notify_all();
    throw;
  }
  l.lock();
  holding_ = false;
  served_ = id;
  ++turns_;
  changed_.notify_all();
  return true;
}

}  // namespace kivra::engine
