// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomSource.h"

#include <gtest/gtest.h>

using pykora::RandomSource;

// Seed 0 leaves the state at 1 (the seeding step on 0): the first draw is the multiplier's
// high word, 346.
TEST(RandomSource, SeedZeroGivesTheKnownDraws)
{
    RandomSource random(0);
    const std::int32_t expected[] = {346, 13854878, 1621890440, 816282396, 1778554774};
    for (std::int32_t value : expected)
        EXPECT_EQ(random.Next(), value);
}

TEST(RandomSource, KnownDigitSequences)
{
    RandomSource zero(0);
    EXPECT_EQ(zero.RandomDigits(5), "68064");
    EXPECT_EQ(zero.RandomDigits(5), "82616");

    RandomSource one(1);
    RandomSource probe(1);
    EXPECT_EQ(probe.Next(), 1410184549);
    EXPECT_EQ(one.RandomDigits(5), "94642");
}

// Whether a call drew is seen in the draw that follows it, against an untouched twin.
TEST(RandomSource, ZeroCountsDrawNothing)
{
    RandomSource random(7);
    RandomSource twin(7);
    EXPECT_EQ(random.Random(0), 0);
    EXPECT_EQ(random.RandomDigits(0), "");
    EXPECT_EQ(random.RandomDigits(-3), "");
    EXPECT_EQ(random.Next(), twin.Next());

    EXPECT_EQ(random.Random(1), 0);
    twin.Next();
    EXPECT_EQ(random.Next(), twin.Next()) << "Random(1) still takes one draw";
}

TEST(RandomSource, SameSeedSameSequence)
{
    RandomSource a(4000000000u);
    RandomSource b(4000000000u);
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t bound = 1 + i % 97;
        const std::int32_t x = a.Random(bound);
        EXPECT_EQ(x, b.Random(bound));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, bound);
    }
}
