// platform.h -- the operating-system services the engine needs: a clock and a notice.
// One small file per platform implements these; nothing else in the engine calls the OS.
#ifndef ZOP_PLATFORM_H
#define ZOP_PLATFORM_H

#include <cstdint>
#include <cstdio>

namespace zop {

// The current time of day in UTC, broken into the fields the seed is stirred with.
struct ClockReading {
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;
};

// Reads the current UTC time. Never fails: an unreadable clock reads as midnight.
ClockReading ReadUtcClock();

// Shows a blocking error notice with the caption and the text, one at a time, and
// returns when the user has dismissed it. Never fails.
void ShowErrorDialog(const char* caption, const char* text);

// The notice as a terminal shows it: caption, text and a prompt written to out, in UTF-8
// when out is a terminal under a UTF-8 locale (IsUtf8Terminal); when in is not null,
// waits for a line (Enter) from it. Shared by every platform's notice, and written with
// the reporting code. Never fails.
void WriteNotice(std::FILE* out, std::FILE* in, const char* caption, const char* text);

}  // namespace zop

#endif  // ZOP_PLATFORM_H
