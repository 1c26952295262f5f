#include "platform/host/host_clock.hpp"

#include <time.h>

#include <algorithm>

LocalTime HostLocalTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  ::localtime_r(&ts.tv_sec, &local);
  LocalTime out;
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.weekday = local.tm_wday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = std::min(local.tm_sec, 59);
  out.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return out;
}
