// bytes.h -- the loader's byte searches, over many bytes at a time.
// Each has a form for any machine (eight bytes in a 64-bit word) and, where the compiler
// targets SSE2 (every x86-64), one that takes sixteen; both give the same results.
#ifndef ZOP_BYTES_H
#define ZOP_BYTES_H

#include <cstddef>

namespace zop {

// Bytes a copy may write past what it copies.
constexpr size_t kCopySlack = 16;

// Copies the bytes at src to dst up to the first LF, CR, 0x1A or NUL, at most n of them,
// and returns how many it copied. readable (at least n) bytes of src may be read, and
// dst must have room for n + kCopySlack bytes, of which those past the copied ones may be
// overwritten. Never fails.
size_t CopyPlainRun(char* dst, const unsigned char* src, size_t n, size_t readable);

// True when, scanning the n bytes at text backwards, a '$' comes before any space. The
// kCopySlack bytes after them must be readable; what they hold does not matter.
bool EndsInReference(const char* text, size_t n);

// The two forms, for tests that compare them; the functions above choose one.
size_t CopyPlainRunWords(char* dst, const unsigned char* src, size_t n, size_t readable);
bool EndsInReferenceWords(const char* text, size_t n);
#if defined(__SSE2__)
size_t CopyPlainRunSse2(char* dst, const unsigned char* src, size_t n, size_t readable);
bool EndsInReferenceSse2(const char* text, size_t n);
#endif

}  // namespace zop

#endif  // ZOP_BYTES_H
