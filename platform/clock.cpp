/*
 * Reads the system's monotonic clock, from which the millisecond clock is derived, and sleeps.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace kivra::platform {

std::uint64_t SystemClock::monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint32_t SystemClock::now_ms() {
  return static_cast<std::uint32_t>(monotonic_ns() / 1000000u);
}

void SystemClock::sleep_ms(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep stores the unslept time back in left, so a signal does not restart the whole wait.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace kivra::platform
