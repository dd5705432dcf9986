// SPDX-License-Identifier: GPL-3.0-or-later
#include "Generation.h"

#include "../reference/PlainGeneration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace pykora;

namespace {

// Builds a roster of `characters` rows named "0", "1" and so on, with every slot set to "99999"
// and the rows listed in `checked` marked as checked. Each index in `checked` must be below
// `characters`. Because "99999" is five digits, a slot that generation never reaches still looks
// filled, so the tests check endings and shown slots rather than only the digit count.
Roster MakeRoster(int characters, std::initializer_list<int> checked = {})
{
    Roster rows(static_cast<std::size_t>(characters));
    for (int r = 0; r < characters; ++r) {
        rows[static_cast<std::size_t>(r)].name = std::to_string(r);
        // Left-overs of an earlier run must all go.
        for (std::string& slot : rows[static_cast<std::size_t>(r)].orbs)
            slot = "99999";
    }
    for (int r : checked)
        rows[static_cast<std::size_t>(r)].checked = true;
    return rows;
}

// True only for exactly five characters, each '0' to '9'. For example, "01234" passes, while
// "1234" and "1234a" fail.
bool IsFiveDigits(const std::string& text)
{
    return text.size() == 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns the last `length` characters, so Tail("82616", 2) is "16". `length` must not exceed the
// text's size, or substr throws std::out_of_range.
std::string Tail(const std::string& text, std::size_t length)
{
    return text.substr(text.size() - length);
}

// Runs the engine and keeps what the rows held at every pause.
struct Recorded {
    GenerationResult result;
    // One copy of the whole roster for each pause call, in call order, so that later writes by the
    // engine leave the snapshots as they were.
    std::vector<Roster> atPauses;
    // The milliseconds passed to each pause, in the same order as atPauses.
    std::vector<int> pauseLengths;
    int pumps = 0;
};

// Seeds a fresh RandomSource, wires counting and recording hooks, and runs the engine once. The
// hooks capture `rows` by reference, so each pause snapshot shows the caller's roster as it stands
// at that moment. Leaving out `exclusions` passes an empty index.
Recorded Generate(Roster& rows, const GenerationOptions& options, std::uint32_t seed,
                  const ExclusionIndex& exclusions = {})
{
    Recorded recorded;
    RandomSource random(seed);
    GenerationHooks hooks;
    hooks.pump = [&] { ++recorded.pumps; };
    // Takes a copy of `rows` here; storing a reference would show only the final state.
    hooks.pause = [&](int ms) {
        recorded.pauseLengths.push_back(ms);
        recorded.atPauses.push_back(rows);
    };
    recorded.result = GenerateNumbers(rows, options, exclusions, random, hooks);
    return recorded;
}

// A failing ASSERT inside this void helper ends the helper, not the calling test. The test then
// goes on to its own checks.
void ExpectAllFiveDigits(const Roster& rows)
{
    for (const RosterRow& row : rows) {
        for (const std::string& slot : row.orbs)
            ASSERT_TRUE(IsFiveDigits(slot)) << row.name << " [" << slot << "]";
    }
}

} // namespace

// With no stage option and no filter, no candidate is refused. Each slot therefore costs exactly
// one RandomDigits(5), in row-major order, and a second source with the same seed replays the
// whole roster.
TEST(Generation, PlainRunTakesEveryFirstCandidate)
{
    GenerationOptions options;
    // Turned off so that a repeated five-digit draw is stored as it is instead of being redrawn. A
    // redraw would shift every later draw against the replay.
    options.noDuplicates = false;
    Roster rows = MakeRoster(3);
    const Recorded run = Generate(rows, options, 31337);
    EXPECT_EQ(run.result.outcome, GenerationOutcome::Completed);
    EXPECT_EQ(run.result.regenerations, 0);
    EXPECT_TRUE(run.atPauses.empty());

    // Row by row, slot by slot, one RandomDigits(5) each.
    RandomSource replay(31337);
    for (const RosterRow& row : rows) {
        for (const std::string& slot : row.orbs)
            EXPECT_EQ(slot, replay.RandomDigits(5));
    }
}

TEST(Generation, EmptyRosterCompletesWithNothingToDo)
{
    // Zero rows. There is nothing to draw, pause on or refuse, yet the outcome is still Completed.
    Roster rows;
    const Recorded run = Generate(rows, GenerationOptions{}, 1);
    EXPECT_EQ(run.result.outcome, GenerationOutcome::Completed);
    EXPECT_EQ(run.result.regenerations, 0);
}

// Seed 0 with the statue option on the first of two characters, leading zeros filtered.
// Checked by hand against the generator's rule: seed 0 draws 346, 13854878, 1621890440,
// 816282396, 1778554774, i.e. the digits 6 8 0 6 4. So d1 = 6, d2 = 8, d3 = 0, d4 redraws
// the 6 and takes 4. Completion continues with the draws that follow "68064", whose next
// five digits are the known "82616": the first slot becomes 8261 + "6". The rest was
// worked through with a few lines of an independent model of the generator; it rejects
// exactly one candidate, 02021, for its leading zero (row 2, slot 7).
TEST(Generation, SeededRunGivesTheWorkedOutNumbers)
{
    GenerationOptions options;
    options.statueGroups = true;
    options.noLeadingZero = true;
    // Only row 0 is checked, so only it gets statue endings. Row 1 is filled by completion alone.
    Roster rows = MakeRoster(2, {0});
    const Recorded run = Generate(rows, options, 0);

    const std::array<std::string, kSlotCount> first = {"82616", "67346", "20996", "32178", "90068",
                                                       "86178", "40750", "37990", "29360", "42094"};
    const std::array<std::string, kSlotCount> second = {"49186", "93446", "31358", "46702", "52900",
                                                        "49034", "30152", "59420", "72939", "38033"};
    EXPECT_EQ(rows[0].orbs, first);
    EXPECT_EQ(rows[1].orbs, second);
    EXPECT_EQ(run.result.regenerations, 1);

    // During its pause the statue stage shows the one-digit endings alone.
    ASSERT_EQ(run.atPauses.size(), 1u);
    // Slots 0-2, 3-5 and 6-8 carry d1, d2 and d3, and slot 9 carries d4. These are the digits 6 8
    // 0 4 worked out above.
    const std::array<std::string, kSlotCount> endings = {"6", "6", "6", "8", "8", "8", "0", "0", "0", "4"};
    EXPECT_EQ(run.atPauses[0][0].orbs, endings);
    // All empty strings. Before the pause, row 1 had its "99999" left-overs cleared and was given
    // no ending.
    const std::array<std::string, kSlotCount> untouched{};
    EXPECT_EQ(run.atPauses[0][1].orbs, untouched);
}

// Worked out as above: seed 5, two characters, one checked for the 5th prize. The ten
// seeds 0 to 9 get a drawn tens digit, ten endings are drawn whole, then the pool is
// taken apart by Random(size of pool), the rest closing up behind each taken entry.
TEST(Generation, AimListGoldenForASeed)
{
    GenerationOptions options;
    options.sureFifthPrize = true;
    RandomSource random(5);
    const std::vector<std::string> expected = {"01", "22", "25", "86", "18", "16", "56", "41", "05", "00",
                                               "67", "20", "06", "94", "69", "43", "76", "74", "63", "99"};
    // Two characters give 10 × 2 = 20 two-digit entries. The single checked character is what
    // brings the ten seeds 0 to 9 into the list.
    EXPECT_EQ(BuildAimList(2, 1, options, random), expected);
}

// BuildAimList must give 10 entries per character, and every two-digit entry must occur either
// blocks or blocks + 1 times, where blocks = characters / 10. For 25 characters that is 250
// entries and blocks = 2: all 100 endings occur at least twice, and 50 of them occur a third time,
// so extra = 50 = 10 × (25 % 10). The case with 0 characters must give an empty list.
TEST(Generation, AimListSpreadsTheEndings)
{
    struct Case {
        int characters;
        int checked;
        bool hit5;
        bool hitZou;
    };
    const Case cases[] = {{10, 0, false, false}, {25, 0, false, false}, {100, 0, false, false},
                          {3, 0, false, false},  {3, 2, true, false},   {9, 9, true, false},
                          {4, 3, false, true},   {15, 15, true, false}, {0, 0, false, false}};
    for (const Case& c : cases) {
        GenerationOptions options;
        options.sureFifthPrize = c.hit5;
        options.statueGroups = c.hitZou;
        // The seed depends only on the character count, so the two cases with 3 characters draw
        // from the same seed under different options.
        RandomSource random(static_cast<std::uint32_t>(1000 + c.characters));
        const std::vector<std::string> list = BuildAimList(c.characters, c.checked, options, random);
        ASSERT_EQ(list.size(), static_cast<std::size_t>(10 * c.characters)) << c.characters;

        std::map<std::string, int> occurrences;
        std::array<int, 10> lastDigits{};
        for (const std::string& entry : list) {
            ASSERT_TRUE(entry.size() == 2 && std::isdigit(entry[0]) && std::isdigit(entry[1])) << entry;
            ++occurrences[entry];
            ++lastDigits[static_cast<std::size_t>(entry[1] - '0')];
        }
        // Below ten characters, blocks is 0, so every entry may occur at most once.
        const int blocks = c.characters / 10;
        int extra = 0;
        for (const auto& [entry, count] : occurrences) {
            EXPECT_TRUE(count == blocks || count == blocks + 1) << c.characters << " " << entry;
            extra += count - blocks;
        }
        if (c.characters < 10) {
            // Distinct endings, and the seeds show in the last digits.
            EXPECT_EQ(occurrences.size(), list.size());
            // With the fifth-prize option, each last digit must show up at least `checked` times.
            // For 9 checked out of 9, the list has 90 distinct entries, and 9 per last digit is
            // then exactly 9 each.
            for (int count : lastDigits)
                EXPECT_GE(count, c.hit5 ? c.checked : 0) << c.characters;
        } else {
            EXPECT_EQ(static_cast<int>(occurrences.size()), 100);
            EXPECT_EQ(extra, 10 * (c.characters % 10));
        }
    }
}

// Ten characters give 100 slots for 100 two-digit endings, so every ending must be used exactly
// once. This is checked over three seeds.
TEST(Generation, AimFourCoversAHundredEndingsOnTenCharacters)
{
    GenerationOptions options;
    options.spreadTwoDigitEndings = true;
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        Roster rows = MakeRoster(10);
        const Recorded run = Generate(rows, options, seed);
        ExpectAllFiveDigits(rows);
        std::set<std::string> endings;
        for (const RosterRow& row : rows) {
            for (const std::string& slot : row.orbs)
                endings.insert(Tail(slot, 2));
        }
        EXPECT_EQ(endings.size(), 100u) << seed;

        // The pause at the end of the stage shows exactly the endings completion kept.
        ASSERT_EQ(run.atPauses.size(), 1u);
        // Completion only prepends digits: the final last two digits of each slot equal what the
        // pause showed in that slot.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t s = 0; s < kSlotCount; ++s)
                EXPECT_EQ(run.atPauses[0][r].orbs[s], Tail(rows[r].orbs[s], 2));
        }
    }
}

// 150 slots over 100 endings: every ending is used once, and 50 of them a second time, which
// accounts for 100 + 50 = 150.
TEST(Generation, AimFourOnFifteenCharactersRepeatsFiftyEndings)
{
    GenerationOptions options;
    options.spreadTwoDigitEndings = true;
    Roster rows = MakeRoster(15);
    Generate(rows, options, 8);
    std::map<std::string, int> endings;
    for (const RosterRow& row : rows) {
        for (const std::string& slot : row.orbs)
            ++endings[Tail(slot, 2)];
    }
    int twice = 0;
    for (const auto& [ending, count] : endings) {
        EXPECT_TRUE(count == 1 || count == 2) << ending;
        twice += count == 2 ? 1 : 0;
    }
    EXPECT_EQ(endings.size(), 100u);
    EXPECT_EQ(twice, 50);
}

// 100 characters give 1000 slots for the 1000 three-digit endings, so each ending occurs exactly
// once.
TEST(Generation, AimThreeGivesAThousandThreeDigitEndings)
{
    GenerationOptions options;
    options.spreadThreeDigitEndings = true;
    Roster rows = MakeRoster(100);
    // Each slot the stage extends is pumped on its own, row by row, holding its new ending.
    std::vector<std::size_t> pumped;
    GenerationHooks hooks;
    // Called after the slot is extended, so it must already hold its three-digit ending. row *
    // kSlotCount + slot is the slot's position in row-major order.
    hooks.pumpSlot = [&](std::size_t row, std::size_t slot) {
        EXPECT_EQ(rows[row].orbs[slot].size(), 3u);
        pumped.push_back(row * kSlotCount + slot);
    };
    RandomSource random(4242);
    GenerateNumbers(rows, options, {}, random, hooks);
    ExpectAllFiveDigits(rows);
    std::set<std::string> endings;
    for (const RosterRow& row : rows) {
        for (const std::string& slot : row.orbs)
            endings.insert(Tail(slot, 3));
    }
    EXPECT_EQ(endings.size(), 1000u);
    ASSERT_EQ(pumped.size(), 1000u);
    // The positions must run 0, 1, 2 and so on with no gap or repeat. This holds only if each slot
    // is pumped once, in row-major order.
    for (std::size_t i = 0; i < pumped.size(); ++i)
        ASSERT_EQ(pumped[i], i);
}

// Rows 1 and 3 are checked. Each of their slots s must end in digit s. The two rows have 20 slots
// between them, and all 20 shown endings must differ.
TEST(Generation, FifthPrizeStageServesOnlyTheCheckedCharacters)
{
    GenerationOptions options;
    options.sureFifthPrize = true;
    Roster rows = MakeRoster(5, {1, 3});
    const Recorded run = Generate(rows, options, 55);
    ExpectAllFiveDigits(rows);

    ASSERT_EQ(run.atPauses.size(), 1u);
    const Roster& shown = run.atPauses[0];
    std::set<std::string> endings;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t s = 0; s < kSlotCount; ++s) {
            // Checked rows are compared to the pause snapshot, which holds only their two-digit
            // endings. Unchecked rows were emptied and left blank during that stage.
            if (rows[r].checked) {
                EXPECT_EQ(rows[r].orbs[s].back(), static_cast<char>('0' + s)) << r << " " << s;
                EXPECT_EQ(shown[r].orbs[s], Tail(rows[r].orbs[s], 2));
                endings.insert(shown[r].orbs[s]);
            } else {
                EXPECT_EQ(shown[r].orbs[s], "") << "rows not checked receive no endings";
            }
        }
    }
    EXPECT_EQ(endings.size(), 20u);
}

// All 15 rows are checked, with both the fifth-prize and two-digit-spread options. The first pause
// follows the placement of endings by last digit, and the second ends the spread stage.
TEST(Generation, FifthPrizeWithAimFourKeepsSlotDigits)
{
    GenerationOptions options;
    options.sureFifthPrize = true;
    options.spreadTwoDigitEndings = true;
    Roster rows = MakeRoster(15, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    const Recorded run = Generate(rows, options, 12);
    ExpectAllFiveDigits(rows);
    // A pause after the placement and one at the end of the stage.
    ASSERT_EQ(run.atPauses.size(), 2u);
    int placed = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t s = 0; s < kSlotCount; ++s) {
            const std::string& ending = run.atPauses[0][r].orbs[s];
            // An empty slot at the first pause is left for the spread stage to fill. At least 101
            // of the 150 slots must be placed here.
            if (ending.empty())
                continue; // no entry with that last digit was left
            ++placed;
            EXPECT_EQ(ending.back(), static_cast<char>('0' + s));
            EXPECT_EQ(Tail(rows[r].orbs[s], 2), ending);
        }
    }
    EXPECT_GT(placed, 100);
}

// For each checked row, slots 0-2, 3-5 and 6-8 each share one last digit, and slot 9's last digit
// differs from all three. This is tried over seeds 0 to 19.
TEST(Generation, StatueStageGivesThreeGroupsAndAFourthDigit)
{
    GenerationOptions options;
    options.statueGroups = true;
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        Roster rows = MakeRoster(4, {0, 2, 3});
        Generate(rows, options, seed);
        ExpectAllFiveDigits(rows);
        for (const RosterRow& row : rows) {
            if (!row.checked)
                continue;
            const auto last = [&](std::size_t s) { return row.orbs[s].back(); };
            // Four distinct digits in this set prove that the three group digits differ from each
            // other and from slot 9.
            std::set<char> digits = {last(0), last(3), last(6), last(9)};
            EXPECT_EQ(digits.size(), 4u) << seed;
            for (std::size_t g = 0; g < 3; ++g) {
                EXPECT_EQ(last(3 * g), last(3 * g + 1));
                EXPECT_EQ(last(3 * g), last(3 * g + 2));
            }
        }
    }
}

// The same statue layout as above, on 30 characters mixed with the two-digit spread. A run that
// does not complete is skipped here, but the final check demands that all ten seeds complete.
TEST(Generation, StatuesWithAimFourOnManyCharacters)
{
    GenerationOptions options;
    options.statueGroups = true;
    options.spreadTwoDigitEndings = true;
    int completed = 0;
    for (std::uint32_t seed = 0; seed < 10; ++seed) {
        Roster rows = MakeRoster(30, {0, 5, 17});
        const Recorded run = Generate(rows, options, seed);
        if (run.result.outcome != GenerationOutcome::Completed)
            continue;
        ++completed;
        ExpectAllFiveDigits(rows);
        for (const RosterRow& row : rows) {
            if (!row.checked)
                continue;
            // Index 4 is the last digit, since ExpectAllFiveDigits has just checked the length.
            const auto last = [&](std::size_t s) { return row.orbs[s][4]; };
            std::set<char> groups = {last(0), last(3), last(6)};
            EXPECT_EQ(groups.size(), 3u);
            EXPECT_EQ(groups.count(last(9)), 0u);
            for (std::size_t g = 0; g < 3; ++g) {
                EXPECT_EQ(last(3 * g), last(3 * g + 1));
                EXPECT_EQ(last(3 * g), last(3 * g + 2));
            }
        }
    }
    // Thirty copies of every last digit leave plenty for three checked characters.
    EXPECT_EQ(completed, 10);
}

// With one checked character and the two-digit spread, the aim list holds only 10 distinct
// entries. Three groups of three sharing a last digit are then seldom available. When the run
// aborts, it must have counted no regenerations, made no pause, and left only whole groups of
// two-digit endings from slot 0 on.
TEST(Generation, StatueAbortKeepsThePlacedGroupsAndCompletesNothing)
{
    GenerationOptions options;
    options.statueGroups = true;
    options.spreadTwoDigitEndings = true;
    int aborted = 0;
    for (std::uint32_t seed = 0; seed < 10; ++seed) {
        Roster rows = MakeRoster(1, {0});
        const Recorded run = Generate(rows, options, seed);
        if (run.result.outcome != GenerationOutcome::Aborted)
            continue;
        ++aborted;
        EXPECT_EQ(run.result.regenerations, 0);
        EXPECT_TRUE(run.atPauses.empty()) << "the run ends at once";
        // Whole groups of two-digit endings from the left, nothing else.
        std::size_t filled = 0;
        // Counts the leading filled slots. That count must be a multiple of three, and every slot
        // after it must be empty, including the former "99999" left-overs.
        while (filled < kSlotCount && !rows[0].orbs[filled].empty())
            ++filled;
        EXPECT_EQ(filled % 3, 0u);
        for (std::size_t s = 0; s < kSlotCount; ++s) {
            if (s < filled)
                EXPECT_EQ(rows[0].orbs[s].size(), 2u);
            else
                EXPECT_EQ(rows[0].orbs[s], "");
        }
    }
    // Ten distinct endings almost never hold three groups of three.
    EXPECT_GE(aborted, 8);
}

// The fifth-prize and statue options together are a conflict. The engine must refuse, leaving
// rows, names and checked flags as they were, and take no draw: the source's next value still
// equals a fresh source's first.
TEST(Generation, RefusesBothTargetsAndTouchesNothing)
{
    GenerationOptions options;
    options.sureFifthPrize = true;
    options.statueGroups = true;
    EXPECT_TRUE(HasTargetConflict(options));
    Roster rows = MakeRoster(2, {0});
    const Roster before = rows;
    RandomSource random(3);
    // No hooks are passed, so the engine runs with default hooks.
    const GenerationResult result = GenerateNumbers(rows, options, {}, random);
    EXPECT_EQ(result.outcome, GenerationOutcome::Refused);
    EXPECT_EQ(rows, before);
    EXPECT_EQ(random.Next(), RandomSource(3).Next()) << "no draw taken";

    options.statueGroups = false;
    EXPECT_FALSE(HasTargetConflict(options));
}

// Three rows are checked, but they count only when the statue or fifth-prize option is set. With
// neither option set, the count is 0.
TEST(Generation, CheckedCountsOnlyWithATargetOption)
{
    const Roster rows = MakeRoster(5, {0, 2, 4});
    GenerationOptions options;
    EXPECT_EQ(CountChecked(rows, options), 0);
    options.statueGroups = true;
    EXPECT_EQ(CountChecked(rows, options), 3);
    options.statueGroups = false;
    options.sureFifthPrize = true;
    EXPECT_EQ(CountChecked(rows, options), 3);
}

// Each stage option pauses once for 500 ms, and a target combined with the two-digit spread pauses
// twice. All cases use 30 characters with rows 1 and 2 checked and seed 6, and every case must
// complete.
TEST(Generation, StagesPauseWhereTheyShowTheirEndings)
{
    struct Case {
        const char* name;
        GenerationOptions options;
        std::size_t pauses;
    };
    GenerationOptions aim4;
    aim4.spreadTwoDigitEndings = true;
    GenerationOptions aim3;
    aim3.spreadThreeDigitEndings = true;
    GenerationOptions hit5;
    hit5.sureFifthPrize = true;
    GenerationOptions hit5Aim = hit5;
    hit5Aim.spreadTwoDigitEndings = true;
    GenerationOptions zou;
    zou.statueGroups = true;
    GenerationOptions zouAim = zou;
    zouAim.spreadTwoDigitEndings = true;
    const Case cases[] = {
        {"none", GenerationOptions{}, 0}, {"aim4", aim4, 1}, {"aim3", aim3, 1},      {"hit5", hit5, 1},
        {"hit5+aim4", hit5Aim, 2},        {"zou", zou, 1},   {"zou+aim4", zouAim, 2}};
    for (const Case& c : cases) {
        Roster rows = MakeRoster(30, {1, 2});
        const Recorded run = Generate(rows, c.options, 6);
        ASSERT_EQ(run.result.outcome, GenerationOutcome::Completed) << c.name;
        EXPECT_EQ(run.pauseLengths.size(), c.pauses) << c.name;
        for (int ms : run.pauseLengths)
            EXPECT_EQ(ms, 500) << c.name;
        // Every pause has the slots emptied first: no number of the last run survives.
        for (const Roster& shown : run.atPauses) {
            // A snapshot slot longer than three characters would be a five-digit left-over from
            // before the run.
            for (const RosterRow& row : shown) {
                for (const std::string& slot : row.orbs)
                    EXPECT_LE(slot.size(), 3u) << c.name;
            }
        }
    }
}

// With every digit filter and the exclusion list on, every stored number must pass each filter and
// differ from every other. More than 300 regenerations are expected over the 1000 slots.
TEST(Generation, FiltersHoldForEveryStoredNumber)
{
    GenerationOptions options;
    options.noTripleRuns = options.noDoubleRuns = options.noTripleDigits = options.noFewDigitKinds =
        options.noFourSteps = true;
    options.noLeadingZero = options.noLeadingZeroRun = options.noExcludedNumbers = true;
    const ExclusionIndex exclusions(std::vector<std::string>{"19367", "3004", "800", "47396", "1017", "379"});
    Roster rows = MakeRoster(100);
    const Recorded run = Generate(rows, options, 777, exclusions);
    ExpectAllFiveDigits(rows);
    std::set<std::string> seen;
    for (const RosterRow& row : rows) {
        for (const std::string& n : row.orbs) {
            EXPECT_FALSE(HasTripleRun(n) || HasDoubleRun(n) || HasTripleDigit(n) || HasFewDigitKinds(n) ||
                         HasFourStep(n) || HasLeadingZero(n) || HasLeadingZeroRun(n) ||
                         exclusions.IsExcludedNumber(n))
                << n;
            // Duplicates are refused here because noDuplicates is left at the value
            // GenerationOptions gives it.
            EXPECT_TRUE(seen.insert(n).second) << "duplicate " << n;
        }
    }
    // Roughly half of all candidates fail these filters.
    EXPECT_GT(run.result.regenerations, 300);
}

TEST(Generation, ExhaustedSlotsStoreTheirThousandthCandidate)
{
    // Every three-character text from "000" to "999". Any five-digit candidate ends in one of
    // them, so every candidate is excluded.
    std::vector<std::string> all;
    for (int i = 0; i < 1000; ++i) {
        // Four bytes hold the three digits plus the terminating NUL.
        char text[4];
        std::snprintf(text, sizeof text, "%03d", i);
        all.push_back(text);
    }
    const ExclusionIndex exclusions(all);
    GenerationOptions options;
    options.noExcludedNumbers = true;
    Roster rows = MakeRoster(3);
    const Recorded run = Generate(rows, options, 2, exclusions);
    EXPECT_EQ(run.result.outcome, GenerationOutcome::Completed);
    // Each slot draws exactly 1000 candidates and keeps the thousandth even though it is excluded.
    // All 1000 draws count as regenerations, the stored one included.
    EXPECT_EQ(run.result.regenerations, 3 * kSlotCount * 1000);

    // Replays the draws: 1000 per slot in row-major order, keeping the last of each slot's
    // thousand.
    RandomSource replay(2);
    for (const RosterRow& row : rows) {
        for (const std::string& slot : row.orbs) {
            std::string last;
            for (int i = 0; i < 1000; ++i)
                last = replay.RandomDigits(5);
            EXPECT_EQ(slot, last);
        }
    }
}

// Identical rosters under the same seed must give equal rosters and regeneration counts. A seed
// one higher must change at least one slot.
TEST(Generation, SameSeedSameNumbers)
{
    GenerationOptions options;
    options.spreadTwoDigitEndings = true;
    options.sureFifthPrize = true;
    options.noDoubleRuns = true;
    Roster a = MakeRoster(12, {0, 3});
    Roster b = MakeRoster(12, {0, 3});
    Roster c = MakeRoster(12, {0, 3});
    const Recorded first = Generate(a, options, 20240101);
    const Recorded second = Generate(b, options, 20240101);
    const Recorded other = Generate(c, options, 20240102);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first.result.regenerations, second.result.regenerations);
    EXPECT_NE(a, c);
}

// The engine keeps indexes for the duplicate and exclusion tests and marks taken aim-list
// entries instead of erasing them; all of it must give the very draws and answers of the
// plain reading, or the same seed would give other numbers.
TEST(Generation, RunsAsThePlainReading)
{
    // "", "12" and "5" are lines the parse never gives. They still reach the index's handling of
    // empty and short lines, which must agree with the plain scan.
    const std::vector<std::string> lines{"19367", "3004", "800", "47396", "1017", "379", "", "12", "5"};
    const ExclusionIndex exclusions(lines);
    std::vector<GenerationOptions> variants(9);
    variants[0].spreadThreeDigitEndings = true;
    variants[1].spreadThreeDigitEndings = true;
    variants[1].sureFifthPrize = true; // every character checked: many keep empty slots
    variants[2].spreadTwoDigitEndings = true;
    variants[2].statueGroups = true;
    variants[2].noExcludedNumbers = true;
    variants[3].statueGroups = true;
    variants[3].noFewDigitKinds = true;
    variants[4].noExcludedNumbers = true;
    variants[4].noLeadingZero = true;
    variants[5].sureFifthPrize = true;
    variants[6].spreadTwoDigitEndings = true;
    variants[6].sureFifthPrize = true;
    variants[6].noDoubleRuns = variants[6].noFourSteps = true;
    variants[7].spreadThreeDigitEndings = true;
    variants[7].statueGroups = true;
    variants[7].noLeadingZeroRun = true;
    variants[8].noTripleRuns = variants[8].noTripleDigits = variants[8].noFewDigitKinds = true;
    variants[8].noExcludedNumbers = true;
    variants[8].noDuplicates = false;
    // The seeds run 1 to 27, one for each of the nine option sets times three roster sizes.
    int seed = 0;
    for (const GenerationOptions& options : variants) {
        for (int characters : {3, 15, 40}) {
            ++seed;
            // Rows 0 to 2 are checked. When the fifth-prize option is on, every row is checked, so
            // every row takes part in that stage.
            Roster indexed = MakeRoster(characters, {0, 1, 2});
            if (options.sureFifthPrize) {
                for (RosterRow& row : indexed)
                    row.checked = true;
            }
            // Copied before either run, so that both engines start from the same roster,
            // left-overs and flags included.
            Roster plainRows = indexed;
            const Recorded fast = Generate(indexed, options, static_cast<std::uint32_t>(seed), exclusions);
            RandomSource random(static_cast<std::uint32_t>(seed));
            // The plain engine takes the raw lines instead of the index. Its rosters, outcomes and
            // regeneration counts must match the indexed run draw for draw.
            const GenerationResult slow = plain::GenerateNumbers(plainRows, options, lines, random);
            EXPECT_EQ(indexed, plainRows) << "seed " << seed;
            EXPECT_EQ(fast.result.outcome, slow.outcome) << "seed " << seed;
            EXPECT_EQ(fast.result.regenerations, slow.regenerations) << "seed " << seed;
        }
    }
}
