// bytes.cpp -- byte searches eight bytes at a time in a 64-bit word, or sixteen in SSE2.
// A search may read ahead only as far as its caller allows, and never before its start.
#include "bytes.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zop {
namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Fu;

// Marks, in the high bit of each byte of the result, the bytes of x equal to b, with no
// false marks, so that marks can be searched from either end. x holds eight bytes
// loaded from memory in native order.
constexpr uint64_t BytesEqual(uint64_t x, unsigned char b) {
  uint64_t t = x ^ (kEveryByte * b);
  return ~(((t & kLowSevenBits) + kLowSevenBits) | t | kLowSevenBits);
}

// Where in memory the first and the last marked byte of marks (not 0) stand.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

size_t FirstMarked(uint64_t marks) {
  int bits = kLittleEndian ? std::countr_zero(marks) : std::countl_zero(marks);
  return static_cast<size_t>(bits) / 8;
}
size_t LastMarked(uint64_t marks) {
  int bits = kLittleEndian ? std::countl_zero(marks) : std::countr_zero(marks);
  return 7 - static_cast<size_t>(bits) / 8;
}

uint64_t Load8(const void* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

uint64_t LineStops(uint64_t x) {
  return BytesEqual(x, '\n') | BytesEqual(x, '\r') | BytesEqual(x, 0x1A) |
         BytesEqual(x, 0);
}

bool IsLineStop(unsigned char c) { return c == '\n' || c == '\r' || c == 0x1A || c == 0; }

// Ends a copy whose last step may have read and written past n: the stop found, or n.
size_t Clamp(size_t found, size_t n) { return found < n ? found : n; }

}  // namespace

size_t CopyPlainRunWords(char* dst, const unsigned char* src, size_t n, size_t readable) {
  size_t k = 0;
  for (; k < n && k + 8 <= readable; k += 8) {
    uint64_t x = Load8(src + k);
    uint64_t marks = LineStops(x);
    std::memcpy(dst + k, &x, 8);
    if (marks) return Clamp(k + FirstMarked(marks), n);
  }
  if (k >= n) return n;
  for (; k < n && !IsLineStop(src[k]); ++k) dst[k] = static_cast<char>(src[k]);
  return k;
}

bool EndsInReferenceWords(const char* text, size_t n) {
  for (; n >= 8; n -= 8) {
    uint64_t x = Load8(text + n - 8);
    uint64_t marks = BytesEqual(x, ' ') | BytesEqual(x, '$');
    if (marks) return text[n - 8 + LastMarked(marks)] == '$';
  }
  if (n == 0) return false;
  // The first n bytes of eight, the rest of which lie in the slack after the text.
  uint64_t x = Load8(text);
  uint64_t marks = BytesEqual(x, ' ') | BytesEqual(x, '$');
  uint64_t first_n =
      kLittleEndian ? (uint64_t{1} << (8 * n)) - 1 : ~((uint64_t{1} << (8 * (8 - n))) - 1);
  marks &= first_n;
  return marks && text[LastMarked(marks)] == '$';
}

#if defined(__SSE2__)
size_t CopyPlainRunSse2(char* dst, const unsigned char* src, size_t n, size_t readable) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eof = _mm_set1_epi8(0x1A);
  const __m128i nul = _mm_setzero_si128();
  size_t k = 0;
  for (; k < n && k + 16 <= readable; k += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)),
                                 _mm_or_si128(_mm_cmpeq_epi8(x, eof), _mm_cmpeq_epi8(x, nul)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), x);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (mask) return Clamp(k + static_cast<size_t>(std::countr_zero(mask)), n);
  }
  if (k >= n) return n;
  return k + CopyPlainRunWords(dst + k, src + k, n - k, readable - k);
}

bool EndsInReferenceSse2(const char* text, size_t n) {
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i dollar = _mm_set1_epi8('$');
  for (; n >= 16; n -= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(x, dollar))));
    if (mask) return text[n - 16 + static_cast<size_t>(31 - std::countl_zero(mask))] == '$';
  }
  if (n == 0) return false;
  // The first n bytes of sixteen, the rest of which lie in the slack after the text.
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  unsigned mask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(x, dollar))));
  mask &= (1u << n) - 1;
  return mask && text[31 - std::countl_zero(mask)] == '$';
}
#endif

size_t CopyPlainRun(char* dst, const unsigned char* src, size_t n, size_t readable) {
#if defined(__SSE2__)
  return CopyPlainRunSse2(dst, src, n, readable);
#else
  return CopyPlainRunWords(dst, src, n, readable);
#endif
}

bool EndsInReference(const char* text, size_t n) {
#if defined(__SSE2__)
  return EndsInReferenceSse2(text, n);
#else
  return EndsInReferenceWords(text, n);
#endif
}

}  // namespace zop
