// random.cpp -- stirs the seed with the clock, or with the reading a test has set.
// The arithmetic is SeedIncrement; only the clock source lives here.
#include "random.h"

#include "platform.h"
#include "testing.h"

namespace zop {
namespace {

bool g_clock_overridden = false;
ClockReading g_clock_override;

}  // namespace

void SetClockOverride(const ClockReading* reading) {
  g_clock_overridden = reading != nullptr;
  if (reading) g_clock_override = *reading;
}

void MixSeedWithTime(uint32_t& seed) {
  ClockReading now = g_clock_overridden ? g_clock_override : ReadUtcClock();
  seed += SeedIncrement(static_cast<uint32_t>(now.hour), static_cast<uint32_t>(now.minute),
                        static_cast<uint32_t>(now.second), static_cast<uint32_t>(now.millisecond));
}

}  // namespace zop
