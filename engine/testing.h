// testing.h -- hooks for tests, fuzz targets and tools; never part of the public header.
// Production code leaves every hook at its default.
#ifndef ZOP_TESTING_H
#define ZOP_TESTING_H

#include <cstddef>
#include <cstdint>

namespace zop {

// Called by EndProcess before it exits, so that a tool or a test can end the process in
// its own way. The engine is built without exceptions, so the handler must not return
// by throwing: nothing would free what the engine holds on the way out. (The fuzz
// targets build the engine's sources again with exceptions, and there a handler that
// throws turns the end of the process into an observable result.)
using ExitHandler = void (*)(int status);
void SetExitHandler(ExitHandler handler);

// Given every message the library reports (as error mode 1 writes it, less the line
// break), whatever the error mode, before the mode shows it or drops it; null, the
// default, gives them to nobody. A tool that takes the messages sets error mode 2 too.
using ReportSink = void (*)(void* context, const char* message);
void SetReportSink(ReportSink sink, void* context);

// Lowers the largest capacity of a TextBuffer; 0 or less restores 256 MiB.
void SetTextCeiling(int32_t bytes);

// Makes the record allocator fail on the n-th allocation from now (0 is the next one);
// a negative n lets every allocation succeed again.
void SetRecordAllocFailAfter(int64_t n);

// Number of record allocations made so far (blocks of Tag records, the word array and
// the indexes).
int64_t RecordAllocCount();

// Makes every block of a tag list's storage, text and records, hold this many bytes
// (more for a piece that needs more), so that tests reach block edges with small files;
// 0 restores the growing sizes.
void SetBlockSize(size_t bytes);

struct ClockReading;
// Makes the clock return *reading (copied) instead of the system time; null restores it.
void SetClockOverride(const ClockReading* reading);

}  // namespace zop

#endif  // ZOP_TESTING_H
