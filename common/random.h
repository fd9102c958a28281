// The picker's generator: a 32-bit linear congruential generator seeded from
// the time of day, drawing whole numbers below a bound.
#pragma once

#include <cstdint>

extern uint32_t RandomSeed;

// Seed bytes from the top: second, hundredths, hour, minute.
void SeedFromClock();
// Advances the seed, then gives a number from 0 to n - 1 (0 when n is 0).
uint32_t RandomBelow(uint32_t n);
