#pragma once
// Where the frame thread and the main thread meet in threaded-frames mode.
// The main thread touches the window system (pumps its events, runs the
// event handlers and the close rule) only in a turn, and it may take a turn
// only while the frame thread is parked: in its pacing wait, or blocked on
// a request for a turn (a wait inside a frame that keeps the window
// answering, or work that has to run on the main thread). The frame thread
// leaves a park only when no turn is running: a turn holds presentation
// back, so window event handling never overlaps a frame's work, and the
// gate's lock orders every turn against the frame work around it.
//
// Lockstep (a simulated clock): the frame thread parks at the end of its
// pacing wait and waits for exactly one turn, so a threaded run meets the
// same events in the same frames as an unthreaded one. Otherwise it is
// parked for the length of its pacing sleep and goes on without a turn
// when none began in that time (the main thread sees it the next frame);
// only a frame thread so late that it has not slept through a turn for
// max_unserved_waits pacing waits waits for one, so the window never stops
// answering.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace kivra::engine {

class FrameGate {
public:
  static constexpr int max_unserved_waits = 4;

  explicit FrameGate(bool lockstep) : lockstep_(lockstep) {}

  // Frame thread. The start gate: the thread waits until start() (the main
  // loop begins) or close() (start-up failed); true when it may run frames.
  bool wait_for_start();
  // Around the pacing sleep.
  void pacing_wait_begins();
  void pacing_wait_ends();
  // Parks until the main thread took one turn (its event pump); false when
  // the gate closed instead.
  bool pump_turn() { return park(nullptr); }
  // Parks until the main thread ran `work` in a turn; false (not run) when
  // the gate closed instead.
  bool run_on_main(const std::function<void()>& work) { return park(&work); }

  // Main thread. Lets the frame thread run frames.
  void start();
  // Waits up to `timeout_ms` for the frame thread to park; when it is
  // parked without its turn and `may_turn()` allows one (the background
  // threads wait), runs the turn: the requested work, else `pump()`. True
  // when a turn ran. Turns are never taken after close().
  bool serve(int timeout_ms, const std::function<bool()>& may_turn, const std::function<void()>& pump);
  // Ends the meeting: parked and starting frame threads go on at once and
  // no more turns are taken.
  void close();

  // How many turns ran (for tests).
  std::uint64_t turns() const;

private:
  bool park(const std::function<void()>* work);

  const bool lockstep_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool started_ = false;
  bool closed_ = false;
  bool parked_ = false;
  bool holding_ = false;                          // a turn runs: presentation is held back
  const std::function<void()>* work_ = nullptr;   // what the parked frame thread asked for
  std::uint64_t parks_ = 0;                       // numbers the parks
  std::uint64_t served_ = 0;                      // the last park that had its turn
  std::uint64_t turns_ = 0;
  int unserved_ = 0;                              // pacing waits in a row without a turn
};

}  // namespace kivra::engine
