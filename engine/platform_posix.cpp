// platform_posix.cpp -- the clock and the error notice on POSIX systems.
// The notice goes to the controlling terminal and waits for Enter; without one it goes
// to standard error and does not wait, so a program with no terminal never hangs.
#include <ctime>

#include "platform.h"

namespace zop {

// The time of day is taken from the seconds since the epoch directly: UTC days have
// 86400 seconds there, and gmtime_r would read the time zone files first.
ClockReading ReadUtcClock() {
  ClockReading reading;
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return reading;
  int64_t of_day = static_cast<int64_t>(now.tv_sec) % 86400;
  if (of_day < 0) of_day += 86400;  // before 1970
  reading.hour = static_cast<int32_t>(of_day / 3600);
  reading.minute = static_cast<int32_t>(of_day / 60 % 60);
  reading.second = static_cast<int32_t>(of_day % 60);
  reading.millisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
  return reading;
}

void ShowErrorDialog(const char* caption, const char* text) {
  std::FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) {
    WriteNotice(stderr, nullptr, caption, text);
    return;
  }
  WriteNotice(tty, tty, caption, text);
  std::fclose(tty);
}

}  // namespace zop
