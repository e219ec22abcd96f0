// platform_posix.cpp -- the clock and the error notice on POSIX systems.
// The notice goes to the controlling terminal and waits for Enter; without one it goes
// to standard error and does not wait, so a program with no terminal never hangs.
#include <ctime>

#include "platform.h"

namespace zop {

ClockReading ReadUtcClock() {
  ClockReading reading;
  timespec now{};
  tm fields{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !gmtime_r(&now.tv_sec, &fields)) {
    return reading;
  }
  reading.hour = fields.tm_hour;
  reading.minute = fields.tm_min;
  reading.second = fields.tm_sec;
  reading.millisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
  return reading;
}

void WriteNotice(std::FILE* out, std::FILE* in, const char* caption, const char* text) {
  std::fprintf(out, "[%s]\n%s\n", caption, text);
  if (in) {
    std::fputs("[OK: Enter]", out);
    std::fflush(out);
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
    }
    std::fputc('\n', out);
  }
  std::fflush(out);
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
