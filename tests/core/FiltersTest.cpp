// SPDX-License-Identifier: GPL-3.0-or-later
#include "Filters.h"
#include "RandomSource.h"

#include "../reference/PlainScans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pykora;

namespace {

using Filter = bool (*)(std::string_view);

struct FilterCase {
    const char* name;
    Filter filter;
    const char* candidate;
    bool rejected;
};

const FilterCase kFilterCases[] = {
    {"HasTripleRun", HasTripleRun, "12333", true},
    {"HasTripleRun", HasTripleRun, "11123", true},
    {"HasTripleRun", HasTripleRun, "12223", true},
    {"HasTripleRun", HasTripleRun, "11211", false},
    {"HasTripleRun", HasTripleRun, "11", false},
    {"HasDoubleRun", HasDoubleRun, "12344", false}, // the pair 4-5 is never looked at
    {"HasDoubleRun", HasDoubleRun, "11234", true},
    {"HasDoubleRun", HasDoubleRun, "12334", true},
    {"HasDoubleRun", HasDoubleRun, "12234", true},
    {"HasDoubleRun", HasDoubleRun, "12345", false},
    {"HasTripleDigit", HasTripleDigit, "10101", true}, // three 1s, none adjacent
    {"HasTripleDigit", HasTripleDigit, "12131", true},
    {"HasTripleDigit", HasTripleDigit, "11223", false},
    {"HasTripleDigit", HasTripleDigit, "77777", true},
    {"HasFewDigitKinds", HasFewDigitKinds, "11223", true}, // three kinds, no digit four times
    {"HasFewDigitKinds", HasFewDigitKinds, "11234", false},
    {"HasFewDigitKinds", HasFewDigitKinds, "12345", false},
    {"HasFewDigitKinds", HasFewDigitKinds, "11112", true},
    {"HasFourStep", HasFourStep, "12345", true},
    {"HasFourStep", HasFourStep, "01234", true},
    {"HasFourStep", HasFourStep, "95432", true}, // falling over positions 2-5
    {"HasFourStep", HasFourStep, "43219", true},
    {"HasFourStep", HasFourStep, "90123", true},  // rising over positions 2-5
    {"HasFourStep", HasFourStep, "78901", false}, // 9 to 0 is no step
    {"HasFourStep", HasFourStep, "89012", false},
    {"HasFourStep", HasFourStep, "12456", false},
    {"HasFourStep", HasFourStep, "13579", false},
    {"HasLeadingZero", HasLeadingZero, "01357", true},
    {"HasLeadingZero", HasLeadingZero, "10357", false},
    {"HasLeadingZero", HasLeadingZero, "", false},
    {"HasLeadingZeroRun", HasLeadingZeroRun, "01357", false},
    {"HasLeadingZeroRun", HasLeadingZeroRun, "00357", true},
    {"HasLeadingZeroRun", HasLeadingZeroRun, "0", false},
};

std::vector<std::string> Lines(std::initializer_list<const char*> lines)
{
    return {lines.begin(), lines.end()};
}

} // namespace

TEST(Filters, DigitPatterns)
{
    for (const FilterCase& c : kFilterCases)
        EXPECT_EQ(c.filter(c.candidate), c.rejected) << c.name << "(" << c.candidate << ")";
}

TEST(Filters, ExcludedNumberCompareTrailingDigits)
{
    struct Case {
        std::vector<std::string> lines;
        const char* candidate;
        bool excluded;
    };
    const Case cases[] = {
        {Lines({"800"}), "12800", true},
        {Lines({"800"}), "18000", false},
        {Lines({"3004"}), "93004", true},
        {Lines({"3004"}), "30049", false},
        {Lines({"47396"}), "47396", true},
        {Lines({"47396"}), "47397", false},
        {Lines({"47396"}), "07396", false},
        {Lines({"19367", "3004", "800", "47396", "1017", "379"}), "55379", true},
        {Lines({"19367", "3004", "800", "47396", "1017", "379"}), "55378", false},
        // The rule holds for lines the parse never gives: one and two characters, too long.
        {Lines({"7"}), "12347", true},
        {Lines({"47"}), "12347", true},
        {Lines({"123456"}), "12345", false},
        {Lines({"", "800"}), "12800", true},
        {Lines({""}), "12800", false},
        {Lines({"01234"}), "01234", true},
        // Candidates other than five characters: the line looks at positions 6 - L to 5.
        {Lines({"800"}), "800", false},
        {Lines({"800"}), "1280", false},
        {Lines({"800"}), "128009", true},
        {Lines({"1a"}), "0001a", true},
        {Lines({}), "12800", false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& line : c.lines)
            shown += "[" + line + "]";
        EXPECT_EQ(plain::IsExcludedNumber(c.candidate, c.lines), c.excluded) << shown << " " << c.candidate;
        EXPECT_EQ(ExclusionIndex(c.lines).IsExcludedNumber(c.candidate), c.excluded)
            << "index " << shown << " " << c.candidate;
    }
}

namespace {

// A text of `length` characters, mostly digits, now and then a letter or a blank.
std::string RandomText(RandomSource& random, int length, bool oddCharacters)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        if (oddCharacters && random.Random(12) == 0)
            text += random.Random(2) == 0 ? 'a' : ' ';
        else
            text += static_cast<char>('0' + random.Random(10));
    }
    return text;
}

} // namespace

TEST(Filters, ExclusionIndexAnswersAsThePlainScan)
{
    RandomSource random(2024);
    // Short lines over few digits so that a good share of the candidates match.
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i) {
        const int length = random.Random(7); // 0 to 6 characters
        std::string line;
        for (int k = 0; k < length; ++k)
            line += static_cast<char>('0' + random.Random(3));
        if (random.Random(10) == 0 && !line.empty())
            line[static_cast<std::size_t>(random.Random(static_cast<std::int32_t>(line.size())))] = 'a';
        lines.push_back(line);
    }
    const ExclusionIndex index(lines);
    int excluded = 0;
    for (int i = 0; i < 20000; ++i) {
        const int length = i % 10 == 0 ? random.Random(8) : 5;
        std::string candidate;
        for (int k = 0; k < length; ++k)
            candidate += random.Random(15) == 0 ? 'a' : static_cast<char>('0' + random.Random(3));
        const bool expected = plain::IsExcludedNumber(candidate, lines);
        ASSERT_EQ(index.IsExcludedNumber(candidate), expected) << "[" << candidate << "]";
        excluded += expected ? 1 : 0;
    }
    // Both answers occur often, so the comparison means something.
    EXPECT_GT(excluded, 1000);
    EXPECT_LT(excluded, 19000);
}

TEST(Filters, ExclusionIndexOnAHundredThousandEntries)
{
    RandomSource random(77);
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i)
        lines.push_back(RandomText(random, 3 + random.Random(3), false));
    const ExclusionIndex index(lines);
    int excluded = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string candidate = RandomText(random, 5, i % 7 == 0);
        const bool expected = plain::IsExcludedNumber(candidate, lines);
        ASSERT_EQ(index.IsExcludedNumber(candidate), expected) << candidate;
        excluded += expected ? 1 : 0;
    }
    EXPECT_GT(excluded, 0);
    // Every line excludes the number that ends in it.
    for (std::size_t i = 0; i < lines.size(); i += 997)
        EXPECT_TRUE(index.IsExcludedNumber(std::string(5 - lines[i].size(), '9') + lines[i])) << lines[i];
}

// An index built a line at a time, or from two halves merged, answers as one built whole.
TEST(Filters, ExclusionIndexGrownOrMergedAnswersAsOneBuiltWhole)
{
    RandomSource random(31);
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i)
        lines.push_back(RandomText(random, 1 + random.Random(6), i % 50 == 0));
    const ExclusionIndex whole(lines);
    ExclusionIndex grown;
    ExclusionIndex first;
    ExclusionIndex second;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        grown.Add(lines[i]);
        (i % 2 ? second : first).Add(lines[i]);
    }
    ExclusionIndex merged;
    merged.Merge(first);
    merged.Merge(second);
    merged.Merge(ExclusionIndex());
    for (int i = 0; i < 5000; ++i) {
        const std::string candidate = RandomText(random, 5, i % 11 == 0);
        const bool expected = whole.IsExcludedNumber(candidate);
        ASSERT_EQ(grown.IsExcludedNumber(candidate), expected) << candidate;
        ASSERT_EQ(merged.IsExcludedNumber(candidate), expected) << candidate;
    }
    EXPECT_FALSE(ExclusionIndex().IsExcludedNumber("12345"));
}

namespace {

RosterRow Row(std::array<std::string, kSlotCount> orbs)
{
    RosterRow row;
    row.orbs = std::move(orbs);
    return row;
}

// Row 1 holds an empty slot, so the scan ends after row 1 and never sees row 2.
Roster StopRuleFixture()
{
    return {
        Row({"00000", "00001", "00002", "00003", "00004", "00005", "00006", "00007", "00008", "00009"}),
        Row({"11111", "", "22222", "12", "3", "123", "33333", "33334", "33335", "33336"}),
        Row({"44444", "44445", "44446", "44447", "44448", "44449", "55555", "55556", "55557", "55558"}),
    };
}

} // namespace

TEST(Filters, DuplicateScanStopsAfterTheFirstRowWithAnEmptySlot)
{
    struct Case {
        const char* candidate;
        bool found;
    };
    const Case cases[] = {
        {"00005", true},  {"11111", true},
        {"22222", true},                    // after the empty slot: the row is still examined to its end
        {"33336", true},  {"123", true},    // endings are compared as whole texts too
        {"23", false},    {"44444", false}, // only below the first row with an empty slot
        {"55558", false}, {"", true},       // the empty slot itself
        {"99999", false},
    };
    const Roster rows = StopRuleFixture();
    const DuplicateIndex index(rows);
    for (const Case& c : cases) {
        EXPECT_EQ(plain::IsDuplicate(c.candidate, rows), c.found) << c.candidate;
        EXPECT_EQ(index.IsDuplicate(c.candidate), c.found) << "index " << c.candidate;
    }

    // With no slot empty every row is compared.
    Roster full = StopRuleFixture();
    full[1].orbs[1] = "66666";
    EXPECT_TRUE(plain::IsDuplicate("44444", full));
    EXPECT_FALSE(plain::IsDuplicate("", full));
    EXPECT_TRUE(DuplicateIndex(full).IsDuplicate("44444"));
    EXPECT_FALSE(DuplicateIndex(full).IsDuplicate(""));
}

TEST(Filters, DuplicateIndexFollowsEveryChangeAsThePlainScan)
{
    // Slot texts as generation leaves them on the way: empty, endings, whole numbers.
    const std::vector<std::string> texts = {"",    "3",   "7",     "03",    "73",
                                            "503", "773", "12345", "00773", "55555"};
    RandomSource random(99);
    Roster rows(6);
    for (RosterRow& row : rows) {
        for (std::string& slot : row.orbs)
            slot = texts[static_cast<std::size_t>(random.Random(static_cast<std::int32_t>(texts.size())))];
    }
    DuplicateIndex index(rows);
    int found = 0;
    for (int step = 0; step < 3000; ++step) {
        const auto r = static_cast<std::size_t>(random.Random(6));
        const auto s = static_cast<std::size_t>(random.Random(kSlotCount));
        // Empty slots grow rarer over time, as they do while a run fills the rows.
        std::size_t pick = static_cast<std::size_t>(random.Random(static_cast<std::int32_t>(texts.size())));
        if (pick == 0 && step > 1500)
            pick = 1;
        index.Set(rows, r, s, texts[pick]);
        ASSERT_EQ(rows[r].orbs[s], texts[pick]);
        for (const std::string& candidate : texts) {
            const bool expected = plain::IsDuplicate(candidate, rows);
            ASSERT_EQ(index.IsDuplicate(candidate), expected) << "step " << step << " [" << candidate << "]";
            found += expected ? 1 : 0;
        }
    }
    EXPECT_GT(found, 3000);
    EXPECT_LT(found, 27000);
}
