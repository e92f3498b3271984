#pragma once
// The local date and time of the machine (wall clock in the user's time
// zone), for scripts that show or log the date. Weekday 0 is Sunday.
#include <cstdint>
#include <ctime>

namespace kivra::platform {

struct LocalTime {
  std::int32_t year = 0;
  std::int32_t month = 0;  // 1-12
  std::int32_t day = 0;    // 1-31
  std::int32_t weekday = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t millisecond = 0;
  bool operator==(const LocalTime&) const = default;
};

LocalTime local_time_now();
// The same moment as a calendar record (what the C library formats); zero
// fields when the time zone cannot be applied.
std::tm local_calendar_now();

}  // namespace kivra::platform
