#include "platform/local_time.h"

#include <ctime>

namespace kivra::platform {

LocalTime local_time_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  LocalTime t;
  if (!localtime_r(&ts.tv_sec, &tm)) return t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.weekday = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = static_cast<std::int32_t>(ts.tv_nsec / 1000000);
  return t;
}

std::tm local_calendar_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (!localtime_r(&now, &tm)) return std::tm{};
  return tm;
}

}  // namespace kivra::platform
