#pragma once
// Time for the engine: the 32-bit wrapping millisecond clock that frame
// pacing and script timers use, a monotonic nanosecond clock for
// measurements, and sleeping. SystemClock reads the machine; FakeClock is
// driven by hand (tests, --fake-clock runs): sleeping advances it, and its
// start value can sit just below 2^32 so wrap-around is exercised.
#include <atomic>
#include <cstdint>

namespace kivra::platform {

class Clock {
public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary origin, wrapping at 2^32.
  virtual std::uint32_t now_ms() = 0;
  // Never wraps, never goes back.
  virtual std::uint64_t monotonic_ns() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;
  // A simulated clock (--fake-clock) takes readings it is given (replayed
  // input); a real one refuses them.
  virtual bool simulated() const { return false; }
  virtual bool set_simulated_ms(std::uint32_t) { return false; }
};

class SystemClock final : public Clock {
public:
  std::uint32_t now_ms() override;
  std::uint64_t monotonic_ns() override;
  void sleep_ms(std::uint32_t ms) override;
};

// Safe to read from several threads; time moves only by sleep_ms/advance.
class FakeClock final : public Clock {
public:
  explicit FakeClock(std::uint32_t start_ms = 0) : ms_(start_ms) {}

  std::uint32_t now_ms() override { return ms_.load(); }
  std::uint64_t monotonic_ns() override { return elapsed_ms_.load() * 1000000u; }
  void sleep_ms(std::uint32_t ms) override {
    sleeps_.fetch_add(1);
    advance(ms);
  }

  void advance(std::uint32_t ms) {
    ms_.fetch_add(ms);  // unsigned: wraps at 2^32 like the real clock
    elapsed_ms_.fetch_add(ms);
  }
  void set_ms(std::uint32_t ms) { ms_.store(ms); }
  bool simulated() const override { return true; }
  bool set_simulated_ms(std::uint32_t ms) override {
    set_ms(ms);
    return true;
  }

  // For tests: how often and how long the code under test slept.
  std::uint64_t sleep_calls() const { return sleeps_.load(); }
  std::uint64_t elapsed_ms() const { return elapsed_ms_.load(); }

private:
  std::atomic<std::uint32_t> ms_;
  std::atomic<std::uint64_t> elapsed_ms_{0};
  std::atomic<std::uint64_t> sleeps_{0};
};

}  // namespace kivra::platform
