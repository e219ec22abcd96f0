// text.cpp -- TextBuffer storage, the process-ending path and the Shift_JIS byte scan.
// Every byte of text storage comes from AllocOrExit; nothing here returns failure.
#include "text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "testing.h"

namespace zop {
namespace {

ExitHandler g_exit_handler = nullptr;
int32_t g_text_ceiling = kTextCeiling;

[[noreturn]] void OutOfMemory(const char* what) {
  errno = ENOMEM;
  std::perror(what);
  EndProcess(1);
}

// The first capacity of the steps of 30 from capacity that holds required bytes.
int64_t SteppedCapacity(int64_t capacity, int64_t required) {
  if (required <= capacity) return capacity;
  return capacity + (required - capacity + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
}

}  // namespace

// The capacity grows in steps of 30; the block is only resized when the capacity passes
// what is reserved, and a long text reserves half again ahead, so that many small
// appends to a long text stay linear in its length.
void ReserveText(TextBuffer& buffer, int64_t required) {
  if (required <= buffer.capacity) return;
  int64_t capacity = SteppedCapacity(buffer.capacity, required);
  if (capacity > g_text_ceiling) OutOfMemory("realloc");  // as if the resize had failed
  if (static_cast<size_t>(capacity) > buffer.reserved) {
    size_t reserve = static_cast<size_t>(capacity);
    if (buffer.reserved >= 4096) {
      size_t ahead = buffer.reserved + buffer.reserved / 2;
      size_t ceiling = static_cast<size_t>(g_text_ceiling);
      if (ahead > ceiling) ahead = ceiling;
      if (ahead > reserve) reserve = ahead;
    }
    buffer.text.reset(static_cast<char*>(AllocOrExit(buffer.text.release(), reserve)));
    buffer.reserved = reserve;
  }
  buffer.capacity = static_cast<int32_t>(capacity);
}

void CheckTextSize(int64_t required) {
  if (required > kInitialCapacity && SteppedCapacity(kInitialCapacity, required) > g_text_ceiling) {
    OutOfMemory("realloc");
  }
}

void SetExitHandler(ExitHandler handler) { g_exit_handler = handler; }

void SetTextCeiling(int32_t bytes) { g_text_ceiling = bytes > 0 ? bytes : kTextCeiling; }

[[noreturn]] void EndProcess(int status) {
  if (g_exit_handler) g_exit_handler(status);
  std::exit(status);
}

void* AllocOrExit(void* block, size_t size) {
  void* p = block ? std::realloc(block, size) : std::malloc(size);
  if (!p) OutOfMemory(block ? "realloc" : "malloc");
  return p;
}

TextBuffer NewTextBuffer() {
  TextBuffer buffer;
  buffer.text.reset(static_cast<char*>(AllocOrExit(nullptr, kInitialCapacity)));
  buffer.text[0] = '\0';
  buffer.capacity = kInitialCapacity;
  buffer.reserved = kInitialCapacity;
  return buffer;
}

TextBuffer NewTextBuffer(std::string_view s) {
  // A text that would grow a new buffer gets its final capacity in one block. Should
  // that block not be had, the buffer is made and grown step by step, so that a failure
  // ends the process exactly as growing would.
  int64_t capacity = SteppedCapacity(kInitialCapacity, static_cast<int64_t>(s.size()) + 1);
  void* block = capacity > kInitialCapacity && capacity <= g_text_ceiling
                    ? std::malloc(static_cast<size_t>(capacity))
                    : nullptr;
  if (block) {
    TextBuffer buffer;
    buffer.text.reset(static_cast<char*>(block));
    std::memcpy(buffer.text.get(), s.data(), s.size());
    buffer.text[s.size()] = '\0';
    buffer.capacity = static_cast<int32_t>(capacity);
    buffer.length = static_cast<int32_t>(s.size());
    buffer.reserved = static_cast<size_t>(capacity);
    return buffer;
  }
  TextBuffer buffer = NewTextBuffer();
  AppendBytes(buffer, s);
  return buffer;
}

void AppendBytes(TextBuffer& buffer, std::string_view s) {
  if (s.empty()) return;
  ReserveText(buffer, static_cast<int64_t>(buffer.length) + static_cast<int64_t>(s.size()) + 1);
  std::memcpy(buffer.text.get() + buffer.length, s.data(), s.size());
  buffer.length += static_cast<int32_t>(s.size());
  buffer.text[buffer.length] = '\0';
}

void AppendText(TextBuffer& buffer, const char* s) { AppendBytes(buffer, s); }

void AppendChar(TextBuffer& buffer, char c) {
  ReserveText(buffer, static_cast<int64_t>(buffer.length) + 2);
  buffer.text[buffer.length++] = c;
  buffer.text[buffer.length] = '\0';
}

int SjisTailState(const char* bytes, int64_t n) {
  int state = kSjisBetween;
  for (int64_t i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    switch (state) {
      case kSjisAfterLead:
        state = IsSjisTrailByte(b) ? kSjisAfterPair : kSjisBroken;
        break;
      case kSjisBroken:
        return kSjisBroken;
      default:
        state = IsSjisLeadByte(b) ? kSjisAfterLead : kSjisBetween;
        break;
    }
  }
  return state;
}

}  // namespace zop
