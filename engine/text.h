// text.h -- TextBuffer: growable NUL-terminated byte strings, and Shift_JIS byte classes.
// All text storage goes through AllocOrExit, which ends the process on failure.
#ifndef ZOP_TEXT_H
#define ZOP_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace zop {

struct FreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};

// A byte string that grows as text is appended. The capacity starts at 40 and grows by
// 30 at a time, so it is always 40 + 30k. The block underneath may be reserved ahead of
// the capacity once the text is long, so that appending stays linear in the length.
struct TextBuffer {
  std::unique_ptr<char[], FreeDeleter> text;  // always NUL-terminated, never null
  int32_t capacity = 0;                       // bytes the text may use, NUL included
  int32_t length = 0;                         // bytes before the NUL
  size_t reserved = 0;                        // bytes allocated for text, >= capacity
};

// The largest capacity a single TextBuffer may reach (256 MiB). Growing past it is
// handled as a failed allocation.
constexpr int32_t kTextCeiling = 256 * 1024 * 1024;

constexpr int32_t kInitialCapacity = 40;
constexpr int32_t kGrowthStep = 30;

// Ends the process with the given status through the installed exit handler, or exit().
[[noreturn]] void EndProcess(int status);

// Allocates size bytes (block null) or resizes block to size bytes, keeping its contents.
// Never returns failure: on OOM prints "malloc: <error text>" or "realloc: <error text>"
// on standard error and ends the process with status 1.
void* AllocOrExit(void* block, size_t size);

// Returns an empty buffer of capacity 40. Never fails: see AllocOrExit.
TextBuffer NewTextBuffer();

// Returns a new buffer holding the n bytes at s (which hold no NUL). Never fails.
TextBuffer NewTextBuffer(std::string_view s);

// Makes room for required bytes, NUL included, growing the capacity by steps of 30.
// Never fails: see AllocOrExit; a capacity past 256 MiB is handled as a failed resize.
void ReserveText(TextBuffer& buffer, int64_t required);

// Ends the process as a failed resize would when a TextBuffer could not hold required
// bytes (NUL included) without growing past the ceiling. Texts kept outside TextBuffers
// (the words of a tag list) are held to the same limit with it.
void CheckTextSize(int64_t required);

// Appends the NUL-terminated string s. Never fails: see AllocOrExit.
void AppendText(TextBuffer& buffer, const char* s);

// Appends the bytes of s, which hold no NUL. Never fails: see AllocOrExit.
void AppendBytes(TextBuffer& buffer, std::string_view s);

// Appends the single byte c. Never fails: see AllocOrExit.
void AppendChar(TextBuffer& buffer, char c);

inline std::string_view View(const TextBuffer& buffer) {
  return {buffer.text.get(), static_cast<size_t>(buffer.length)};
}

// Shift_JIS lead bytes: 0x81-0x9F and 0xE0-0xEF.
constexpr bool IsSjisLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

// Shift_JIS trail bytes: 0x40-0x7E and 0x80-0xFC.
constexpr bool IsSjisTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// ASCII letters, digits and underscore. Bytes from 0x80 up are never name characters.
constexpr bool IsTagNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_';
}

// States of SjisTailState.
constexpr int kSjisBetween = 0;  // between characters
constexpr int kSjisAfterLead = 1;
constexpr int kSjisAfterPair = 2;  // after a complete double-byte character
constexpr int kSjisBroken = 3;     // a lead byte was followed by a non-trail byte

// Scans the first n bytes and returns the state after the last one (0 when n <= 0).
// A broken sequence anywhere keeps the state at 3 to the end of the scan.
int SjisTailState(const char* bytes, int64_t n);

}  // namespace zop

#endif  // ZOP_TEXT_H
