// saturate.h -- unsigned sums and products that stop at the largest value.
// kSaturated means "at least this much": once a bound reaches it, it stays there.
#ifndef ZOPDIC_SATURATE_H
#define ZOPDIC_SATURATE_H

#include <cstdint>

namespace zopdic {

constexpr uint64_t kSaturated = UINT64_MAX;

// a + b, or kSaturated when it does not fit.
inline uint64_t AddSaturating(uint64_t a, uint64_t b) {
  return a > kSaturated - b ? kSaturated : a + b;
}

// a * b, or kSaturated when it does not fit (0 when either is 0).
inline uint64_t MulSaturating(uint64_t a, uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kSaturated / b ? kSaturated : a * b;
}

}  // namespace zopdic

#endif  // ZOPDIC_SATURATE_H
