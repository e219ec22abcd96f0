// platform_win32.cpp -- the clock and the error notice on Windows.
// The notice is a modal message box with no owner; where no box can be shown (no
// desktop to show it on), it goes to standard error so that the message is not lost.
#include <windows.h>

#include "platform.h"

namespace zop {

ClockReading ReadUtcClock() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  ClockReading reading;
  reading.hour = now.wHour;
  reading.minute = now.wMinute;
  reading.second = now.wSecond;
  reading.millisecond = now.wMilliseconds;
  return reading;
}

void ShowErrorDialog(const char* caption, const char* text) {
  constexpr UINT kStyle = MB_OK | MB_ICONERROR;  // the stop icon and one OK button
  static_assert(kStyle == 0x10);
  // Windows reports a box it could not show as 0, wine as -1.
  if (MessageBoxA(nullptr, text, caption, kStyle) <= 0) {
    WriteNotice(stderr, nullptr, caption, text);
  }
}

}  // namespace zop
