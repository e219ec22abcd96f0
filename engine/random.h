// random.h -- the engine's linear congruential generator and the clock that stirs it.
// Its own generator, so that a seed gives the same choices on every system.
#ifndef ZOP_RANDOM_H
#define ZOP_RANDOM_H

#include <cstdint>

namespace zop {

// Advances seed (seed * 1664525 + 39894229, modulo 2^32) and returns a number in 0..n
// taken from its upper 28 bits. n is at most 2^32 - 2.
inline uint32_t NextRandom(uint32_t& seed, uint32_t n) {
  seed = seed * 1664525u + 39894229u;
  return (seed >> 4) % (n + 1u);
}

// What a clock reading adds to the seed, modulo 2^32.
constexpr uint32_t SeedIncrement(uint32_t hour, uint32_t minute, uint32_t second,
                                 uint32_t millisecond) {
  return millisecond * 65535u + hour * 512u + minute * 256u + second * 324283767u;
}

// Adds the current UTC time of day to seed; successive calls accumulate. Never fails.
void MixSeedWithTime(uint32_t& seed);

}  // namespace zop

#endif  // ZOP_RANDOM_H
