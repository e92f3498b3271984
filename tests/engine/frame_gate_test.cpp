// The meeting of the frame thread and the main thread: turns come only while
// the frame thread is parked, one per park in lockstep, never beside frame
// work, not while a background thread works, and a closed gate lets a
// waiting frame thread go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/frame_gate.h"

namespace kivra::engine {
namespace {

bool always() { return true; }

TEST(FrameGate, LockstepGivesEachPacingWaitOneTurnAndNeverOverlapsFrameWork) {
  FrameGate gate(true);
  constexpr int frames = 200;
  // Plain variables: only the gate orders the two threads' use of them.
  int frames_done = 0;
  std::vector<int> seen_by_turn;
  std::atomic<bool> finished{false};
  std::thread frame([&] {
    ASSERT_TRUE(gate.wait_for_start());
    for (int f = 0; f < frames; ++f) {
      ++frames_done;  // the frame's work
      gate.pacing_wait_begins();
      gate.pacing_wait_ends();
      EXPECT_EQ(static_cast<int>(seen_by_turn.size()), f + 1);  // its turn ran before it went on
    }
    finished = true;
  });
  gate.start();
  while (!finished) gate.serve(1, always, [&] { seen_by_turn.push_back(frames_done); });
  frame.join();
  ASSERT_EQ(seen_by_turn.size(), static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) EXPECT_EQ(seen_by_turn[f], f + 1) << f;
  EXPECT_EQ(gate.turns(), static_cast<std::uint64_t>(frames));
}

TEST(FrameGate, RequestedWorkRunsOnTheServingThreadAndAPumpTurnCountsOnce) {
  FrameGate gate(true);
  const std::thread::id main = std::this_thread::get_id();
  std::thread::id ran_on;
  int pumps = 0;
  bool ran = false, pumped = false;
  std::atomic<bool> finished{false};
  std::thread frame([&] {
    ran = gate.run_on_main([&] { ran_on = std::this_thread::get_id(); });
    pumped = gate.pump_turn();
    finished = true;
  });
  gate.start();
  while (!finished) gate.serve(1, always, [&] { ++pumps; });
  frame.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, main);
  EXPECT_TRUE(pumped);
  EXPECT_EQ(pumps, 1);  // the work's turn pumped nothing
}

TEST(FrameGate, NoTurnIsTakenWhileABackgroundThreadWorks) {
  FrameGate gate(true);
  std::atomic<bool> finished{false};
  std::thread frame([&] {
    gate.pump_turn();
    finished = true;
  });
  gate.start();
  int asked = 0, pumps = 0;
  auto busy_three_times = [&] { return ++asked > 3; };
  while (!finished) gate.serve(1, busy_three_times, [&] { ++pumps; });
  frame.join();
  EXPECT_EQ(pumps, 1);
  EXPECT_GE(asked, 4);
}

TEST(FrameGate, ClosingLetsAWaitingFrameThreadGoWithoutItsTurn) {
  {
    FrameGate gate(true);
    bool got_turn = true;
    std::thread frame([&] { got_turn = gate.pump_turn(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    gate.close();
    frame.join();
    EXPECT_FALSE(got_turn);
    // Nothing more is served after the close.
    EXPECT_FALSE(gate.serve(1, always, [] { ADD_FAILURE() << "a turn after close"; }));
    EXPECT_FALSE(gate.run_on_main([] { ADD_FAILURE() << "work after close"; }));
  }
  {
    FrameGate gate(true);  // start-up failed before the main loop
    bool may_run = true;
    std::thread frame([&] { may_run = gate.wait_for_start(); });
    gate.close();
    frame.join();
    EXPECT_FALSE(may_run);
  }
}

TEST(FrameGate, AFreeRunningFrameThreadWaitsOnlyForATurnThatBegan) {
  FrameGate gate(false);
  // No turn begins: the pacing wait ends at once.
  gate.pacing_wait_begins();
  gate.pacing_wait_ends();
  EXPECT_EQ(gate.turns(), 0u);
  // A turn that began holds the frame thread until it ended.
  std::atomic<bool> turn_began{false};
  bool turn_ended = false;  // plain: written in the turn, read after the wait
  bool seen_ended = false;
  std::thread frame([&] {
    gate.pacing_wait_begins();
    while (!turn_began) std::this_thread::yield();
    gate.pacing_wait_ends();
    seen_ended = turn_ended;
  });
  while (!gate.serve(1, always, [&] {
    turn_began = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    turn_ended = true;
  })) {
  }
  frame.join();
  EXPECT_TRUE(seen_ended);
}

TEST(FrameGate, AFrameThreadThatNeverSleepsStillGetsATurnEveryFewPacingWaits) {
  FrameGate gate(false);
  constexpr int frames = 40;
  std::atomic<bool> finished{false};
  std::thread frame([&] {
    for (int f = 0; f < frames; ++f) {
      gate.pacing_wait_begins();  // late every frame: no sleep at all
      gate.pacing_wait_ends();
    }
    finished = true;
  });
  while (!finished) gate.serve(1, always, [] {});
  frame.join();
  EXPECT_GE(gate.turns(), static_cast<std::uint64_t>(frames / FrameGate::max_unserved_waits));
}

}  // namespace
}  // namespace kivra::engine
