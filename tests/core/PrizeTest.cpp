// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "Prize.h"
#include "RosterRows.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

using namespace pykora;

namespace {

using Numbers = std::vector<std::string>;

// 12345 / 2345 / 345,678 / 05 / 0,7: every rank, several numbers at two ranks, leading zeros.
Numbers GoldenList()
{
    Numbers list{"12345"};
    EXPECT_TRUE(ParseWinningNumbers(4, "2345", list));
    EXPECT_TRUE(ParseWinningNumbers(3, "345,678", list));
    EXPECT_TRUE(ParseWinningNumbers(2, "05", list));
    EXPECT_TRUE(ParseWinningNumbers(1, "0,7", list));
    return list;
}

Roster GoldenRoster()
{
    return {
        // "勇者": 5th prizes in Orb02 and Orb07, a 3rd in Orb04.
        Row("\x97\x45\x8e\xd2", {"99999", "11117", "99999", "22678", "99999", "99999", "33337", "99999",
                                 "99999", "99999"}),
        // Nothing wins: empty, blank, short and long slots.
        Row("Bob", {"", " ", "1234", "123456", "99999", "99998", "00001", "5", "05", "2345"}),
        // "表ﾃｽﾄ" (a trail byte 0x5C in the name): a prize of every rank, twice each but the 3rd.
        Row("\x95\x5c\xc3\xbd\xc4", {"12345", "92345", "42345", "00005", "12340", "11105", "11150", "12345",
                                     "99999", "99999"}),
    };
}

// What a slot holds after a prize check won rank (0: nothing), and after a near-pin check
// that only just missed it.
SlotHit Won(int rank)
{
    return rank == 0 ? SlotHit{} : SlotHit{HitKind::Prize, static_cast<std::uint8_t>(rank)};
}

SlotHit Missed(int rank)
{
    return rank == 0 ? SlotHit{} : SlotHit{HitKind::NearPin, static_cast<std::uint8_t>(rank)};
}

HitTable TableOf(std::initializer_list<HitTable::Row> rows)
{
    HitTable table;
    for (const HitTable::Row& row : rows)
        table.Append(row);
    return table;
}

}  // namespace

TEST(Prize, KeyFilterKeepsAsciiDigitsBackspaceAndCommaWhereAllowed)
{
    for (char32_t c = U'0'; c <= U'9'; ++c) {
        EXPECT_TRUE(IsWinningNumberKey(c, false));
        EXPECT_TRUE(IsWinningNumberKey(c, true));
    }
    EXPECT_TRUE(IsWinningNumberKey(U'\b', false));
    EXPECT_TRUE(IsWinningNumberKey(U',', true));
    EXPECT_FALSE(IsWinningNumberKey(U',', false));
    // Blank, letters, signs, other controls, full-width digits and comma, half-width katakana.
    for (char32_t c : {U' ', U'a', U'-', U'+', U'.', U'\t', U'\r', U'\x7f', U'０', U'５', U'，', U'、', U'ｱ'})
        EXPECT_FALSE(IsWinningNumberKey(c, true)) << static_cast<unsigned>(c);
}

TEST(Prize, CheckButtonsNeedFiveCharactersThatConvertToAnythingButMinusNine)
{
    struct Case {
        const char* text;
        bool enables;
    } cases[] = {
        {"12345", true}, {"00000", true}, {"99999", true},
        {"1234", false}, {"123456", false}, {"", false},
        {"12a45", false}, {"1234 ", false}, {" 1234", false}, {"1,234", false},
        // The conversion's fallback is -9, so a text that means -9 is refused too.
        {"-0009", false}, {"-0008", true}, {"+0009", true}, {"-----", false},
        // Pasted: blanks around the number go, full-width digits are the digits they are.
        {" 12345", true}, {"12345 ", true}, {"\t12345\r\n", true}, {"1 2345", false},
        {"\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54", true},          // １２３４５
        {"\x81\x40\x82\x4f\x82\x58\x82\x4f\x82\x58\x82\x4f", true},  // 　０９０９０
        {"\x82\x50\x82\x51\x82\x52\x82\x53", false},                   // １２３４
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnablesPrizeChecks(c.text), c.enables) << c.text;
}

TEST(Prize, BoxTextReadsFullWidthDigitsAndDropsSurroundingBlanks)
{
    struct Case {
        std::string_view text;
        std::string_view read;
    } cases[] = {
        {"12345", "12345"},
        {" 12345", "12345"},
        {"12345 ", "12345"},
        {"\t 1234, 5678 \r\n", "1234, 5678"},
        // ０１２３４５６７８９, the full-width comma and the ideographic space.
        {"\x82\x4f\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57\x82\x58", "0123456789"},
        {"\x82\x50\x82\x51\x81\x43\x82\x52", "12,3"},
        {"\x81\x40\x82\x54\x81\x40", "5"},
        {"1\x81\x40" "2", "1 2"},
        // Other double-byte characters stay whole, their trail bytes never read as digits:
        // ア is 83 41, 侶 is 97 35, ｱ (half-width) is B1.
        {"\x83\x41", "\x83\x41"},
        {"\x97\x35", "\x97\x35"},
        {"\xb1" "1", "\xb1" "1"},
        // A lead byte at the end stays as it is.
        {"1\x82", "1\x82"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinningBoxText(c.text), c.read) << c.text;
}

// The one rule of every box a number goes in: the window's paste reads by it too.
TEST(Prize, NumberBoxesReadFullWidthDigitsCommaAndSpaceAsAscii)
{
    for (char32_t c = U'\uFF10'; c <= U'\uFF19'; ++c)
        EXPECT_EQ(NumberBoxChar(c), U'0' + (c - U'\uFF10'));
    EXPECT_EQ(NumberBoxChar(U'\uFF0C'), U',');
    EXPECT_EQ(NumberBoxChar(U'\u3000'), U' ');
    // Everything else stays: ASCII, the ideographic comma 、, full-width letters and signs,
    // kana, a character beyond the Basic Multilingual Plane.
    for (char32_t c : {U'0', U'9', U',', U' ', U'a', U'\u3001', U'\uFF0D', U'\uFF21', U'\uFF0F', U'\uFF1A',
                       U'\u30A2', U'\U0001F600'})
        EXPECT_EQ(NumberBoxChar(c), c) << static_cast<unsigned>(c);
}

TEST(Prize, IntegerConversionFallsBackOnAnythingButAWholeInteger)
{
    EXPECT_EQ(StrToIntDef("0", -1), 0);
    EXPECT_EQ(StrToIntDef("007", -1), 7);
    EXPECT_EQ(StrToIntDef("-12", 0), -12);
    EXPECT_EQ(StrToIntDef("2147483647", 0), INT_MAX);
    EXPECT_EQ(StrToIntDef("-2147483648", 0), INT_MIN);
    EXPECT_EQ(StrToIntDef("2147483648", 5), 5);
    EXPECT_EQ(StrToIntDef("99999999999999999999", 5), 5);
    for (const char* text : {"", "-", "+", "1x", "x1", " 1", "1 ", "1.0", "0x10"})
        EXPECT_EQ(StrToIntDef(text, -9), -9) << text;
}

TEST(Prize, ParseWinningNumbersFollowsTheCommaRule)
{
    struct Case {
        const char* text;
        bool valid;
        Numbers appended;
    } cases[] = {
        {"1234", true, {"1234"}},
        {"1234,5678", true, {"1234", "5678"}},
        {"1234,", true, {"1234"}},
        {",1234", false, {"1234"}},
        {"1234,,5678", false, {"1234", "5678"}},
        {"1234,,", false, {"1234"}},
        {"123", false, {}},
        {"1234,567", false, {"1234"}},
        {"", false, {}},
        {",", false, {}},
        // Pasted text: blanks separate like commas, leading and trailing blanks go.
        {" 1234 5678 ", true, {"1234", "5678"}},
        {"1234 , 5678", true, {"1234", "5678"}},
        {"\"1234\"", true, {"1234"}},
        {"12345", false, {}},
        // A box of blanks alone names no number: as invalid as an empty one.
        {" ", false, {}},
        {"\t \r\n", false, {}},
    };
    for (const Case& c : cases) {
        Numbers list{"keep"};
        EXPECT_EQ(ParseWinningNumbers(4, c.text, list), c.valid) << c.text;
        Numbers expected{"keep"};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(list, expected) << c.text;
    }

    Numbers digits;
    EXPECT_TRUE(ParseWinningNumbers(1, "1,2,0", digits));
    EXPECT_EQ(digits, (Numbers{"1", "2", "0"}));
}

// Both front ends read the five boxes through these: the 1st prize decides whether a check
// runs at all, then every box it reads must be valid.
TEST(Prize, WinningListsReadTheBoxesAsTheChecksDo)
{
    struct Case {
        const char* first;
        std::array<const char*, 4> lower;
        WinningInput prize;
        Numbers numbers;
        WinningInput nearPin;
    } cases[] = {
        {"12345", {"2345", "345,678", "05", "0,7"}, WinningInput::Valid,
         {"12345", "2345", "345", "678", "05", "0", "7"}, WinningInput::Valid},
        // A wrong 3rd-prize box spoils the prize check, not the near-pin check.
        {"12345", {"2345", "34", "05", "0"}, WinningInput::Invalid, {}, WinningInput::Valid},
        {"12345", {"", "345", "05", "0"}, WinningInput::Invalid, {}, WinningInput::Invalid},
        // Pasted forms: blanks around, full-width digits (２３４５) and comma (５，７).
        {" 12345 ", {"\x82\x51\x82\x52\x82\x53\x82\x54", " 345,678", "05 ", "\x82\x54\x81\x43\x82\x56"},
         WinningInput::Valid, {"12345", "2345", "345", "678", "05", "5", "7"}, WinningInput::Valid},
        // Four digits, or five that do not convert, leave the buttons off: nothing to say.
        {"1234", {"2345", "345", "05", "0"}, WinningInput::NotReady, {}, WinningInput::NotReady},
        {"12a45", {"2345", "345", "05", "0"}, WinningInput::NotReady, {}, WinningInput::NotReady},
        {"", {"", "", "", ""}, WinningInput::NotReady, {}, WinningInput::NotReady},
    };
    for (const Case& c : cases) {
        const WinningList list = BuildWinningList(c.first, {c.lower[0], c.lower[1], c.lower[2], c.lower[3]});
        EXPECT_EQ(list.input, c.prize) << c.first << " " << c.lower[0];
        EXPECT_EQ(list.numbers, c.numbers) << c.first;
        const NearPinNumbers near = BuildNearPinNumbers(c.first, c.lower[0]);
        EXPECT_EQ(near.input, c.nearPin) << c.first << " " << c.lower[0];
        if (near.input == WinningInput::Valid) {
            EXPECT_EQ(near.first, WinningBoxText(c.first));
            EXPECT_EQ(near.seconds, Numbers{WinningBoxText(c.lower[0])});
        }
    }
}

// The window names the box a check could not read: the first one at fault.
TEST(Prize, AnInvalidListNamesItsFirstFaultyBox)
{
    EXPECT_EQ(BuildWinningList("12345", {"2345", "345", "05", "0"}).faultyBox, -1);
    EXPECT_EQ(BuildWinningList("12345", {"", "345", "05", "0"}).faultyBox, 1);
    EXPECT_EQ(BuildWinningList("12345", {"2345", "34", "5", "0"}).faultyBox, 2);
    EXPECT_EQ(BuildWinningList("12345", {"2345", "345", "5", "0"}).faultyBox, 3);
    EXPECT_EQ(BuildWinningList("12345", {"2345", "345", "05", "00"}).faultyBox, 4);
    EXPECT_EQ(BuildWinningList("1234", {"", "", "", ""}).faultyBox, -1);
    EXPECT_EQ(BuildNearPinNumbers("12345", "234").faultyBox, 1);
    EXPECT_EQ(BuildNearPinNumbers("12345", "2345").faultyBox, -1);
}

TEST(Prize, PrizeOfNumberGivesTheBestRankOnly)
{
    const Numbers oneEach{"12345", "2345", "345", "45", "5"};
    struct Case {
        Numbers list;
        const char* number;
        int rank;
    } cases[] = {
        {oneEach, "12345", 1},
        {oneEach, "92345", 2},
        {oneEach, "99345", 3},
        {oneEach, "99945", 4},
        {oneEach, "99995", 5},
        {oneEach, "99999", 0},
        // Short, empty and blank slots win nothing, nor does a longer text.
        {oneEach, "2345", 0},
        {oneEach, "", 0},
        {oneEach, " ", 0},
        {oneEach, "123456", 0},
        {oneEach, "912345", 0},
        // Several numbers at one rank each count.
        {{"00000", "345", "678"}, "11678", 3},
        {{"00000", "345", "678"}, "22345", 3},
        // The best rank wins wherever it stands in the list.
        {{"00000", "5", "7", "45"}, "12345", 4},
        {{"00000", "1", "2345", "345"}, "12345", 2},
        // Leading zeros are part of the numbers.
        {{"99999", "0"}, "12340", 5},
        {{"99999", "0"}, "12345", 0},
        {{"99999", "05"}, "11105", 4},
        {{"99999", "05"}, "11150", 0},
        {{"01234"}, "01234", 1},
        {{"01234"}, "1234 ", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrizeOfNumber(c.number, c.list), c.rank) << c.number;
}

TEST(Prize, NearPinOfNumberAgainstOneSecondPrize)
{
    struct Case {
        const char* number;
        const char* first;
        const char* second;
        int code;
    } cases[] = {
        {"12395", "12345", "6789", 1},
        {"12346", "12345", "6789", 1},
        {"02345", "12345", "6789", 1},
        {"16780", "12345", "6789", 2},
        {"67890", "12345", "6789", 2},
        {"12345", "12345", "6789", 0},
        {"16789", "12345", "6789", 0},
        {"99999", "12345", "6789", 0},
        {"1239", "12345", "6789", 0},
        {"", "12345", "6789", 0},
        // Its last four digits are the 2nd prize, its first four too.
        {"11111", "12345", "1111", 2},
        // One place off both: the 1st-prize test comes first.
        {"12335", "12345", "2336", 1},
        // Only the first five characters take part.
        {"12395x", "12345", "6789", 1},
        // Winning numbers of the wrong length mark nothing.
        {"12395", "12345", "6789,", 0},
        {"12395", "1234", "6789", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearPinOfNumber(c.number, c.first, c.second), c.code) << c.number << " " << c.second;
}

TEST(Prize, NearPinOfNumberAgainstSeveralSecondPrizes)
{
    const Numbers seconds{"1111", "6789"};
    EXPECT_EQ(NearPinOfNumber("16780", "12345", seconds), 2);
    EXPECT_EQ(NearPinOfNumber("11112", "12345", seconds), 2);
    EXPECT_EQ(NearPinOfNumber("12395", "12345", seconds), 1);
    // The 2nd prize itself is no near pin of that number, but one of another may be.
    EXPECT_EQ(NearPinOfNumber("16789", "12345", Numbers{"6789"}), 0);
    EXPECT_EQ(NearPinOfNumber("16789", "12345", Numbers{"6789", "6788"}), 2);
    EXPECT_EQ(NearPinOfNumber("99999", "12345", seconds), 0);
}

TEST(Prize, CheckPrizesMarksEverySlotAndCountsTheBestRankOnce)
{
    // A previous result must not survive.
    HitTable hits;
    for (int i = 0; i < 5; ++i)
        hits.Append(HitTable::Row{Missed(1), Won(1)});

    const PrizeCounts result = CheckPrizes(GoldenRoster(), GoldenList(), hits);
    ASSERT_EQ(hits.Count(), 3);
    const int expected[3][kSlotCount] = {
        {0, 5, 0, 3, 0, 0, 5, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 2, 2, 4, 5, 4, 5, 1, 0, 0},
    };
    for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < kSlotCount; ++s) {
            EXPECT_EQ(hits.At(r, s), Won(expected[r][s])) << r << "," << s;
            EXPECT_EQ(hits.At(r, s).Code(), expected[r][s]) << r << "," << s;
        }
    }
    EXPECT_EQ(result.counts, (std::array<int, 5>{2, 2, 1, 2, 4}));
}

TEST(Prize, CheckOfAnEmptyRosterLeavesTheTableEmpty)
{
    HitTable hits = TableOf({HitTable::Row{Won(3)}});
    const PrizeCounts result = CheckPrizes({}, GoldenList(), hits);
    EXPECT_EQ(hits.Count(), 0);
    EXPECT_EQ(result.counts, (std::array<int, 5>{}));
    EXPECT_EQ(PrizeSummary(result), "１等：0 本、２等：0 本、３等：0 本、４等：0 本、５等：0 本 当選しました。");
}

TEST(Prize, CheckNearPinsMarksTheNearMissesOfTheFirstAndSecondPrize)
{
    const Roster rows{
        Row("a", {"12395", "16780", "67890", "12345", "16789", "99999", "1239", "", "02345", "11112"}),
    };
    HitTable hits = TableOf({HitTable::Row{Won(1)}, HitTable::Row{Won(2)}});
    const NearPinCounts result = CheckNearPins(rows, "12345", {"6789", "1111"}, hits);
    ASSERT_EQ(hits.Count(), 1);
    const int expected[kSlotCount] = {1, 2, 2, 0, 0, 0, 0, 0, 1, 2};
    for (int s = 0; s < kSlotCount; ++s) {
        EXPECT_EQ(hits.At(0, s), Missed(expected[s])) << s;
        EXPECT_EQ(hits.At(0, s).Code(), expected[s]) << s;
    }
    EXPECT_EQ(result.first, 2);
    EXPECT_EQ(result.second, 3);
}

TEST(Prize, SummaryTexts)
{
    PrizeCounts counts;
    counts.counts = {1, 0, 12, 3, 104};
    EXPECT_EQ(PrizeSummary(counts),
              "\xef\xbc\x91\xe7\xad\x89\xef\xbc\x9a" "1 本、２等：0 本、３等：12 本、４等：3 本、５等：104 本 当選しました。");
    EXPECT_EQ(NearPinSummary({2, 0}), "１等：2 本、２等：0 本 ニアピンしました。");
}

TEST(Prize, HitTableReadsNothingOutsideItsRows)
{
    HitTable hits = TableOf({HitTable::Row{Won(3), Missed(2)}});
    EXPECT_EQ(hits.At(0, 0), Won(3));
    EXPECT_EQ(hits.At(0, 1), Missed(2));
    EXPECT_EQ(hits.At(0, 9), SlotHit{});
    // A table emptied or made before rows were added answers every slot with nothing.
    const std::pair<int, int> outside[] = {{1, 0}, {-1, 0}, {0, -1}, {0, kSlotCount}};
    for (auto [row, slot] : outside)
        EXPECT_EQ(hits.At(row, slot), SlotHit{}) << row << "," << slot;
    hits.Clear();
    EXPECT_EQ(hits.Count(), 0);
    EXPECT_EQ(hits.At(0, 0), SlotHit{});
    EXPECT_EQ(hits.At(0, 0).Code(), 0);
}

TEST(Prize, SlotHitsOnlyOfRanksThatExist)
{
    EXPECT_EQ(SlotHit::Won(1), Won(1));
    EXPECT_EQ(SlotHit::Won(5), Won(5));
    EXPECT_EQ(SlotHit::Missed(2), Missed(2));
    for (int rank : {0, -1, 6})
        EXPECT_EQ(SlotHit::Won(rank), SlotHit{}) << rank;
    for (int rank : {0, 3})
        EXPECT_EQ(SlotHit::Missed(rank), SlotHit{}) << rank;
}

TEST(Prize, HitResultFileMatchesTheGoldenBytes)
{
    TempFolder folder;
    const Roster rows = GoldenRoster();
    HitTable hits;
    CheckPrizes(rows, GoldenList(), hits);
    const HitTable checked = hits;
    SaveHitResults(folder / "hits.txt", rows, hits);
    EXPECT_EQ(ReadBytes(folder / "hits.txt"), ReadBytes(TestData("hit_results.txt")));
    // Saving reads the table and changes nothing in it.
    ASSERT_EQ(hits.Count(), checked.Count());
    for (int r = 0; r < hits.Count(); ++r)
        for (int s = 0; s < kSlotCount; ++s)
            EXPECT_EQ(hits.At(r, s), checked.At(r, s)) << r << "," << s;
}

TEST(Prize, HitResultFileWithoutResultsOrCharacters)
{
    const std::string header = "\x83L\x83\x83\x83\x89\x96\xbc\t\x82P\x93\x99\t\x82Q\x93\x99\t"
                               "\x82R\x93\x99\t\x82S\x93\x99\t\x82T\x93\x99\r\n";
    TempFolder folder;

    SaveHitResults(folder / "none.txt", {}, HitTable());
    EXPECT_EQ(ReadBytes(folder / "none.txt"), header);

    // An emptied table (or one shorter than the roster) reads as no prize, and near misses
    // win nothing.
    const HitTable hits = TableOf({HitTable::Row{Missed(1), Missed(2), SlotHit{}, Won(5)}});
    const Roster rows{Row("A", {"11111", "22222", "33333", "44444"}), Row("B", {"55555"})};
    SaveHitResults(folder / "stale.txt", rows, hits);
    EXPECT_EQ(ReadBytes(folder / "stale.txt"), header + "A\t\t\t\t\t44444\r\nB\t\t\t\t\t\r\n");
}

TEST(Prize, HitResultFileThatCannotBeCreatedThrowsAndKeepsTheOldFile)
{
    TempFolder folder;
    EXPECT_THROW(SaveHitResults(folder / "missing" / "hits.txt", {}, HitTable()), FileCreateError);

    // A folder standing where the file should go stays a folder.
    std::filesystem::create_directory(folder / "taken.txt");
    EXPECT_THROW(SaveHitResults(folder / "taken.txt", {}, HitTable()), FileCreateError);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.txt"));
}
