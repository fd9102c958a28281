// SeedFromClock and RandomBelow of random.h.
#include "common/random.h"

#include "platform/seam/platform.h"

// One global seed is set from the clock and stepped by each draw.
uint32_t RandomSeed = 0;

void SeedFromClock() {
  platform::TimeOfDay t = platform::ThePlatform().clock->Now();
  RandomSeed = static_cast<uint32_t>(t.second) << 24 | static_cast<uint32_t>(t.hundredths) << 16 |
               static_cast<uint32_t>(t.hour) << 8 | t.minute;
}

uint32_t RandomBelow(uint32_t n) {
  RandomSeed = RandomSeed * 134775813u + 1u;
  // The product's high half is below n: seed 3369583787 with n = 9 gives 7.
  return static_cast<uint32_t>((static_cast<uint64_t>(RandomSeed) * n) >> 32);
}
