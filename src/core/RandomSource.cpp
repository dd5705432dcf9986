// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomSource.h"

#include <chrono>

namespace pykora {

void RandomSource::Seed(std::uint32_t value)
{
    // The seed takes one 32-bit step with unsigned wrap, and the high word starts at zero.
    low_ = value * 22695477u + 1u;
    high_ = 0;
}

std::int32_t RandomSource::Next()
{
    std::uint64_t state = (static_cast<std::uint64_t>(high_) << 32) | low_;
    // The product wraps modulo 2^64, and the value returned lies in 0 to 2^31 - 1.
    state = state * 0x0000015A00004E35ULL + 1ULL;
    low_ = static_cast<std::uint32_t>(state);
    high_ = static_cast<std::uint32_t>(state >> 32);
    return static_cast<std::int32_t>(high_ & 0x7FFFFFFFu);
}

std::int32_t RandomSource::Random(std::int32_t n)
{
    // n == 0 leaves the state untouched. Since Next is never negative, a negative n still gives a
    // result from 0 to |n| - 1.
    if (n == 0)
        return 0;
    return Next() % n;
}

std::string RandomSource::RandomDigits(std::int32_t count)
{
    std::string digits;
    if (count <= 0)
        return digits;
    digits.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        digits += static_cast<char>('0' + Random(10));
    return digits;
}

std::uint32_t ClockSeed()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Seconds past the epoch are cut to their low 32 bits.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace pykora
