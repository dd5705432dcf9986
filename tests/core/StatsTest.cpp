// SPDX-License-Identifier: GPL-3.0-or-later
#include "Stats.h"
#include "RandomSource.h"
#include "RosterRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

using namespace pykora;

namespace {

// Gives the two-digit text of value, valid only for 0 to 99: 37 gives "37" and 5 gives "05"; at
// 100 or more the first character is no longer a digit.
std::string Two(int value)
{
    return std::string{char('0' + value / 10), char('0' + value % 10)};
}

// Ten characters whose hundred numbers end in "00" to "99", character c holding c0 to c9:
// "777" in front of every ending, so the three-digit endings are exactly 700 to 799.
Roster AllEndingsRoster()
{
    Roster roster;
    for (int c = 0; c < 10; ++c) {
        RosterRow row;
        row.name = "c" + std::to_string(c);
        // The loop must run ten times (kSlotCount) so that c * 10 + s covers 0 to 99. Character 3,
        // slot 4, for example, gets "777" + "34" = "77734".
        for (int s = 0; s < kSlotCount; ++s)
            row.orbs[static_cast<std::size_t>(s)] = "777" + Two(c * 10 + s);
        roster.push_back(row);
    }
    return roster;
}

// Ranks are stored in order from rank 1, so rank k sits at index k - 1. k must lie between 1 and
// the size of stats.ranks.
const RankCoverage& Rank(const RosterStats& stats, int k)
{
    return stats.ranks[static_cast<std::size_t>(k - 1)];
}

} // namespace

TEST(StatsTest, HundredDifferentEndingsCoverEveryFourthPrizeOnce)
{
    // Ten rows of ten five-digit numbers: the 5-, 4-, 3- and 2-digit endings are all different,
    // and the single last digit takes each value ten times.
    const RosterStats stats = ComputeRosterStats(AllEndingsRoster());

    EXPECT_EQ(stats.characters, 10);
    EXPECT_EQ(stats.numbers, 100);
    // rank: distinct endings of its length
    const std::array<int, 5> distinct{100, 100, 100, 100, 10};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const RankCoverage& rank = Rank(stats, k);
        EXPECT_EQ(rank.rank, k);
        // Rank k reads the last 6 - k digits: rank 1 reads all five and rank 5 reads one, so
        // possible is 10 to that power.
        EXPECT_EQ(rank.digits, 6 - k);
        EXPECT_EQ(rank.numbers, 100);
        EXPECT_EQ(rank.distinct, distinct[static_cast<std::size_t>(k - 1)]);
    }
    EXPECT_EQ(Rank(stats, 4).possible, 100);
    EXPECT_EQ(ChanceText(Rank(stats, 4)), "100%");
    // Expected wins are numbers / possible, 100 / 100 = 1, written with as many decimals as the
    // rank has digits (two for rank 4).
    EXPECT_EQ(ExpectedText(Rank(stats, 4)), "1.00");
    EXPECT_EQ(ChanceText(Rank(stats, 5)), "100%");
    // Rank 5 reads one digit: 100 numbers / 10 endings gives 10.0. Chance is capped at 100%
    // because all ten last digits are held.
    EXPECT_EQ(ExpectedText(Rank(stats, 5)), "10.0");
    // Rank 3 holds 100 distinct three-digit endings of 1000, which is 10.0%, with one decimal
    // since the rank reads three digits.
    EXPECT_EQ(ChanceText(Rank(stats, 3)), "10.0%");
    EXPECT_EQ(ChanceText(Rank(stats, 1)), "0.100%"); // 100 of 100000

    // endingCounts is indexed by the two-digit ending and counts the numbers that end in it. Here
    // every ending appears exactly once.
    EXPECT_TRUE(
        std::all_of(stats.endingCounts.begin(), stats.endingCounts.end(), [](int n) { return n == 1; }));
    EXPECT_TRUE(stats.holes4.empty());
    // Only 700 to 799 are held.
    ASSERT_EQ(stats.holes3.size(), 900u);
    // holes3 is sorted ascending. Indexes 0 to 699 are "000" to "699", and index 700 jumps to
    // "800" past the held 700 to 799.
    EXPECT_EQ(stats.holes3.front(), "000");
    EXPECT_EQ(stats.holes3[699], "699");
    EXPECT_EQ(stats.holes3[700], "800");
    EXPECT_EQ(stats.holes3.back(), "999");

    ASSERT_EQ(stats.perCharacter.size(), 10u);
    for (std::size_t c = 0; c < 10; ++c) {
        EXPECT_EQ(stats.perCharacter[c].row, c);
        EXPECT_EQ(stats.perCharacter[c].numbers, 10);
        // Character c holds c0 to c9, so all ten last digits appear and its 5th-prize chance is 10
        // of 10.
        EXPECT_EQ(stats.perCharacter[c].lastDigits, 10);
        EXPECT_EQ(FifthChanceText(stats.perCharacter[c]), "100%");
    }
}

TEST(StatsTest, OneNumberEverywhereCoversOneEndingPerRank)
{
    Roster roster;
    for (int c = 0; c < 3; ++c) {
        RosterRow row;
        row.orbs.fill("12345");
        roster.push_back(row);
    }
    const RosterStats stats = ComputeRosterStats(roster);

    EXPECT_EQ(stats.numbers, 30);
    for (const RankCoverage& rank : stats.ranks) {
        SCOPED_TRACE(rank.rank);
        EXPECT_EQ(rank.distinct, 1);
        EXPECT_EQ(rank.numbers, 30);
    }
    // Thirty tickets on one 5th-prize digit: one chance in ten, but three wins expected.
    EXPECT_EQ(ChanceText(Rank(stats, 5)), "10%");
    // 30 numbers over 10 last digits gives 3.0. At rank 4 the same 30 over 100 endings gives 0.30.
    EXPECT_EQ(ExpectedText(Rank(stats, 5)), "3.0");
    EXPECT_EQ(ExpectedText(Rank(stats, 4)), "0.30");

    // Every number "12345" ends in 45, so all 30 counts fall in that one bucket. The other 99
    // endings are holes.
    EXPECT_EQ(stats.endingCounts[45], 30);
    EXPECT_EQ(std::accumulate(stats.endingCounts.begin(), stats.endingCounts.end(), 0), 30);
    ASSERT_EQ(stats.holes4.size(), 99u);
    EXPECT_EQ(std::find(stats.holes4.begin(), stats.holes4.end(), "45"), stats.holes4.end());
    ASSERT_EQ(stats.holes3.size(), 999u);
    EXPECT_EQ(std::find(stats.holes3.begin(), stats.holes3.end(), "345"), stats.holes3.end());
    for (const CharacterCoverage& character : stats.perCharacter)
        EXPECT_EQ(character.lastDigits, 1);
}

TEST(StatsTest, OnlyFiveDigitSlotsCount)
{
    // Each text beside one real number "00017": none of them may add a slot or an ending.
    const char* const notNumbers[] = {
        "",
        " ",
        "1234",
        "123456",
        "12a45",
        "-1234",
        "+1234",
        " 1234",
        "1234 ",
        "12.45",
        "\x82\x4f\x82\x50\x82\x51\x82\x52\x82\x53", // full-width "０１２３４" in CP932
        "\x82\x53\x82\x55\x82",                     // five bytes ending in a lead byte
    };
    for (const char* text : notNumbers) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        RosterRow row;
        row.orbs.fill(text);
        // Slot 4 holds the only valid number. Its ending 17 is what each rank and endingCounts
        // must show.
        row.orbs[4] = "00017";
        // A default RosterRow still counts as a character (characters is 2) but adds no number.
        const RosterStats stats = ComputeRosterStats({row, RosterRow{}});

        EXPECT_EQ(stats.characters, 2);
        EXPECT_EQ(stats.numbers, 1);
        for (const RankCoverage& rank : stats.ranks)
            EXPECT_EQ(rank.distinct, 1);
        EXPECT_EQ(stats.endingCounts[17], 1);
        EXPECT_EQ(std::accumulate(stats.endingCounts.begin(), stats.endingCounts.end(), 0), 1);
        EXPECT_EQ(stats.holes4.size(), 99u);
        ASSERT_EQ(stats.perCharacter.size(), 2u);
        EXPECT_EQ(stats.perCharacter[0].numbers, 1);
        EXPECT_EQ(stats.perCharacter[0].lastDigits, 1);
        EXPECT_EQ(stats.perCharacter[1].numbers, 0);
        EXPECT_EQ(stats.perCharacter[1].lastDigits, 0);
    }
}

TEST(StatsTest, EmptyRosterCoversNothing)
{
    const RosterStats stats = ComputeRosterStats({});
    EXPECT_EQ(stats.characters, 0);
    EXPECT_EQ(stats.numbers, 0);
    for (const RankCoverage& rank : stats.ranks) {
        EXPECT_EQ(rank.distinct, 0);
        // The text has a different number of decimals for each rank, so the value is parsed and
        // compared rather than the text.
        EXPECT_EQ(std::stod(ChanceText(rank)), 0.0) << ChanceText(rank);
        EXPECT_EQ(std::stod(ExpectedText(rank)), 0.0) << ExpectedText(rank);
    }
    EXPECT_EQ(stats.holes4.size(), 100u);
    EXPECT_EQ(stats.holes3.size(), 1000u);
    EXPECT_TRUE(stats.perCharacter.empty());
}

TEST(StatsTest, DifferentLastDigitsPerCharacter)
{
    struct Case {
        std::array<std::string, kSlotCount> orbs;
        int numbers;
        int lastDigits;
        const char* chance;
    };
    const Case cases[] = {
        // The statue pattern: three groups of three and a fourth digit.
        {{"11111", "22221", "33331", "44442", "55552", "66662", "77773", "88883", "99993", "00004"},
         10,
         4,
         "40%"},
        // All ten digits.
        {{"00000", "00001", "00002", "00003", "00004", "00005", "00006", "00007", "00008", "00009"},
         10,
         10,
         "100%"},
        // Short and blank slots end in digits too, but hold no number.
        {{"12340", "1231", "2", " ", "", "99990", "123456", "55550", "x0003", "00000"}, 4, 1, "10%"},
        // A new character: ten blanks.
        {{" ", " ", " ", " ", " ", " ", " ", " ", " ", " "}, 0, 0, "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orbs[0]);
        // Rank 5 coverage and lastDigits count only valid numbers. In the third case "12340",
        // "99990", "55550" and "00000" count (4 numbers, all ending 0), while "1231", "2" and
        // "x0003" do not.
        const RosterStats stats = ComputeRosterStats({Row("n", c.orbs)});
        ASSERT_EQ(stats.perCharacter.size(), 1u);
        EXPECT_EQ(stats.perCharacter[0].numbers, c.numbers);
        EXPECT_EQ(stats.perCharacter[0].lastDigits, c.lastDigits);
        // The 5th-prize chance is lastDigits out of ten: 4 gives 40%.
        EXPECT_EQ(FifthChanceText(stats.perCharacter[0]), c.chance);
        // One character's digits are also the roster's 5th-prize coverage.
        EXPECT_EQ(Rank(stats, 5).distinct, c.lastDigits);
    }
}

TEST(StatsTest, HolesAndCountsAgreeWithCoverageOnRandomRosters)
{
    RandomSource random;
    for (std::uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        random.Seed(seed);
        // 37 rows of ten random five-digit slots give 370 numbers, which endingCounts must total.
        Roster roster(37);
        for (RosterRow& row : roster)
            for (std::string& slot : row.orbs)
                slot = random.RandomDigits(5);
        const RosterStats stats = ComputeRosterStats(roster);

        EXPECT_EQ(stats.numbers, 370);
        EXPECT_EQ(std::accumulate(stats.endingCounts.begin(), stats.endingCounts.end(), 0), 370);
        // Rank 4 reads two digits, so its distinct count equals the number of non-zero buckets in
        // endingCounts.
        EXPECT_EQ(Rank(stats, 4).distinct, std::count_if(stats.endingCounts.begin(), stats.endingCounts.end(),
                                                         [](int n) { return n > 0; }));
        EXPECT_EQ(static_cast<int>(stats.holes4.size()), 100 - Rank(stats, 4).distinct);
        EXPECT_EQ(static_cast<int>(stats.holes3.size()), 1000 - Rank(stats, 3).distinct);
        // Holes are text such as "07". stoi turns them into the bucket index 7, which must be
        // empty.
        for (const std::string& hole : stats.holes4)
            EXPECT_EQ(stats.endingCounts[static_cast<std::size_t>(std::stoi(hole))], 0) << hole;
        // A hole of rank 3 must really be missing from every number.
        for (const std::string& hole : stats.holes3)
            for (const RosterRow& row : roster)
                for (const std::string& slot : row.orbs)
                    ASSERT_NE(slot.substr(2), hole);
        // Coverage never exceeds what the numbers could hold.
        for (const RankCoverage& rank : stats.ranks)
            EXPECT_LE(rank.distinct, std::min(rank.numbers, rank.possible));
    }
}

TEST(StatsTest, FiguresAreWrittenAsExactDecimals)
{
    struct Case {
        int rank;
        int distinct;
        int numbers;
        const char* chance;
        const char* expected;
    };
    const Case cases[] = {
        {1, 1, 1, "0.001%", "0.00001"},      {1, 100, 100, "0.100%", "0.00100"},
        {2, 1000, 1000, "10.00%", "0.1000"}, {3, 0, 0, "0.0%", "0.000"},
        {3, 999, 1000, "99.9%", "1.000"},    {4, 37, 100, "37%", "1.00"},
        {5, 10, 1000, "100%", "100.0"},      {5, 3, 30, "30%", "3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rank << ' ' << c.distinct << ' ' << c.numbers);
        RankCoverage rank;
        rank.rank = c.rank;
        // The cases set only rank, digits, distinct and numbers. possible is left to the default,
        // so the text functions must derive the rest from digits.
        rank.digits = 6 - c.rank;
        rank.distinct = c.distinct;
        rank.numbers = c.numbers;
        // Chance is distinct / 10^digits as a percent, written with digits - 2 decimals (none
        // below zero). Rank 1 with 100 distinct gives 0.100%, and rank 3 with 999 gives 99.9%.
        EXPECT_EQ(ChanceText(rank), c.chance);
        // Expected is numbers / 10^digits with digits decimals. Rank 2 with 1000 numbers gives
        // 0.1000, and rank 5 with 1000 gives 100.0.
        EXPECT_EQ(ExpectedText(rank), c.expected);
    }
    EXPECT_EQ(RankCaption(4), "４等");
}

TEST(StatsTest, ReportShowsTheFiguresAndDecodedNames)
{
    Roster roster = AllEndingsRoster();
    roster[0].name = "\x97\x45\x8e\xd2"; // "勇者" in CP932
    roster[1].orbs[3] = "";              // "13" becomes a hole
    const std::string report = FormatStatsReport(ComputeRosterStats(roster), roster);

    // Returns the line that starts with start just after a newline, or an empty string if there is
    // none. A match on the report's very first line is never found, and on the last line the
    // substring runs to the end.
    auto lineWith = [&](const std::string& start) {
        const std::size_t at = report.find("\n" + start);
        if (at == std::string::npos)
            return std::string();
        return report.substr(at + 1, report.find('\n', at + 1) - at - 1);
    };
    // Emptying slot 3 of row 1 leaves 99 numbers among the 10 characters.
    EXPECT_NE(report.find("キャラ: 10 人  番号: 99 個"), std::string::npos) << report;
    const std::string fourth = lineWith("４等");
    EXPECT_NE(fourth.find("99 / 100"), std::string::npos) << report;
    EXPECT_NE(fourth.find("99%"), std::string::npos) << fourth;
    // 99 numbers over 100 two-digit endings gives 0.99 expected, and 99 of 100 held gives 99%.
    EXPECT_NE(fourth.find("0.99"), std::string::npos) << fourth;
    const std::string first = lineWith("１等");
    // At rank 1, 99 distinct of 100000 gives 0.099%, written with three decimals.
    EXPECT_NE(first.find("99 / 100000"), std::string::npos) << first;
    EXPECT_NE(first.find("0.099%"), std::string::npos) << first;
    EXPECT_NE(report.find(CoverageNote()), std::string::npos);
    const std::string full = FormatStatsReport(ComputeRosterStats(AllEndingsRoster()), AllEndingsRoster());
    EXPECT_NE(full.find("４等の穴（どの番号にも無い下２桁）: 0 個\n  なし\n"), std::string::npos) << full;

    EXPECT_NE(report.find("４等の穴（どの番号にも無い下２桁）: 1 個\n  13\n"), std::string::npos) << report;
    // The emptied "77713" also removes the three-digit ending 713, so 900 holes become 901.
    EXPECT_NE(report.find("３等の穴（どの番号にも無い下３桁）: 901 個\n  000 001"), std::string::npos);
    // The chart row of the tens digit 1 shows the hole as a zero.
    EXPECT_EQ(lineWith("1x:"), "1x:    1   1   1   0   1   1   1   1   1   1");

    // Character rows begin with the row number right-aligned in four places and two spaces, then
    // the name decoded from CP932.
    const std::string hero = lineWith("   1  勇者");
    EXPECT_FALSE(hero.empty()) << report;
    EXPECT_NE(hero.find("100%"), std::string::npos) << hero;
    const std::string second = lineWith("   2  c1");
    // c1 lost one slot, leaving 9 numbers with 9 different last digits, so its 5th-prize chance is
    // 90%.
    EXPECT_NE(second.find(" 9 "), std::string::npos) << second;
    EXPECT_NE(second.find("90%"), std::string::npos) << second;
}

// A name of any length is written whole, decoded, in its row; names long enough to fill their
// column are written as they are decoded, and the pieces make the same text.
TEST(StatsTest, ReportWritesLongNamesWhole)
{
    Roster roster = AllEndingsRoster();
    std::string name;
    std::string shown;
    // 30000 three-byte groups make a name of 90000 bytes. Each group must come out as the text
    // appended to shown.
    for (int i = 0; i < 30000; ++i) {
        name += "\x97\x45\xff";
        shown += "勇\xEF\xBF\xBD";
    }
    roster[0].name = name;
    roster[1].name = std::string(47, 'a'); // one byte short of filling the column surely
    const RosterStats stats = ComputeRosterStats(roster);
    const std::string report = FormatStatsReport(stats, roster);
    // The whole decoded name is followed by the padding and the row's count of 10 numbers.
    EXPECT_NE(report.find("\n   1  " + shown + "      10"), std::string::npos);
    EXPECT_NE(report.find("\n   2  " + std::string(47, 'a') + "      10"), std::string::npos);

    std::string pieces;
    int count = 0;
    // WriteStatsReport hands the report to the callback piece by piece and in order. Joined, the
    // pieces must equal FormatStatsReport's text.
    WriteStatsReport(stats, roster, [&](std::string_view piece) {
        pieces += piece;
        ++count;
    });
    EXPECT_EQ(pieces, report);
    // More than two pieces shows the report is delivered in parts rather than as a single string.
    EXPECT_GT(count, 2);
}
