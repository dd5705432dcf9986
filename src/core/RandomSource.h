// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace pykora {

// The program's one pseudo-random generator: a 64-bit linear congruential state, seeded
// through one 32-bit step. Sequences are fixed bit for bit, so a seed always gives the same
// numbers.
class RandomSource {
public:
    RandomSource() { Seed(0); }
    explicit RandomSource(std::uint32_t seed) { Seed(seed); }

    void Seed(std::uint32_t value);

    // One step of the 64-bit state; returns the new high word without its top bit.
    std::int32_t Next();

    // 0 for n == 0 without a draw; otherwise one draw mod n.
    std::int32_t Random(std::int32_t n);

    // count decimal digits, one draw each, first draw leftmost; "" for count <= 0.
    std::string RandomDigits(std::int32_t count);

private:
    std::uint32_t low_ = 0;
    std::uint32_t high_ = 0;
};

// Seconds since 1970 as the generator's seed, as the window uses at start.
std::uint32_t ClockSeed();

}  // namespace pykora
