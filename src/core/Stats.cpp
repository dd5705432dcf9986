// SPDX-License-Identifier: GPL-3.0-or-later
#include "Stats.h"

#include "Cp932.h"

#include <algorithm>
#include <bitset>

namespace pykora {

namespace {

// Evaluated at compile time, so the bitsets below can take their sizes from it: Power10(5) gives
// 100000 bits, one per five-digit ending.
constexpr int Power10(int exponent)
{
    int value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// The value of the last `digits` characters of a lottery number.
int EndingValue(std::string_view number, int digits)
{
    // The caller must pass a number at least `digits` long. Example: "01234" with 2 digits reads
    // "34" and gives 34.
    int value = 0;
    for (char c : number.substr(number.size() - static_cast<std::size_t>(digits)))
        value = value * 10 + (c - '0');
    return value;
}

std::string Digits(int value, int width)
{
    // Filled from the right with leading zeros kept: value 7, width 2 gives "07". Digits beyond
    // the width are dropped.
    std::string text(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return text;
}

// numerator / 10^scale written out exactly with `scale` decimals (a negative scale
// multiplies), so the texts never show floating-point noise.
std::string Decimal(long long numerator, int scale)
{
    // With a scale of zero or below, the numerator is only multiplied, so Decimal(7, -1) gives
    // "70".
    if (scale <= 0) {
        for (int i = 0; i < -scale; ++i)
            numerator *= 10;
        return std::to_string(numerator);
    }
    std::string digits = std::to_string(numerator);
    // Zeros go in front so one digit stays before the point: Decimal(5, 4) becomes "00005" and
    // then "0.0005".
    if (digits.size() <= static_cast<std::size_t>(scale))
        digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    return digits;
}

// Columns on a terminal: East Asian wide characters take two, half-width katakana one.
int DisplayWidth(std::string_view utf8)
{
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = lead;
        std::size_t length = 1;
        // Lead-byte decoding: continuation bytes are not checked, and a sequence cut short by the
        // end of the text is decoded as far as it goes. A stray continuation byte is counted as a
        // one-byte character.
        if (lead >= 0xF0) {
            length = 4;
            cp = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        }
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        // Every code point from U+1100 up counts as two columns, except half-width katakana. For
        // example, "あ" (U+3042) adds 2.
        const bool narrow = cp < 0x1100 || (cp >= 0xFF61 && cp <= 0xFF9F);
        width += narrow ? 1 : 2;
    }
    return width;
}

std::string PadRight(std::string text, int width)
{
    // Columns, not bytes, decide the padding. A text already wider than `width` is returned whole,
    // never cut.
    const int used = DisplayWidth(text);
    if (used < width)
        text.append(static_cast<std::size_t>(width - used), ' ');
    return text;
}

std::string PadLeft(const std::string& text, int width)
{
    const int used = DisplayWidth(text);
    return used < width ? std::string(static_cast<std::size_t>(width - used), ' ') + text : text;
}

// A name of at least this many bytes holds at least 24 characters, the width of its column.
constexpr std::size_t kLongName = 2 * 24;

// Prints perLine items to a line, each line starting with two spaces and items separated by one.
// For example, 45 holes at 20 per line give lines of 20, 20 and 5. perLine must not be zero,
// because it is used as a divisor.
void AppendWrapped(std::string& out, const std::vector<std::string>& items, std::size_t perLine)
{
    if (items.empty()) {
        out += "  なし\n";
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += (i % perLine == 0) ? "  " : " ";
        out += items[i];
        if (i % perLine == perLine - 1 || i + 1 == items.size())
            out += '\n';
    }
}

} // namespace

bool IsLotteryNumber(std::string_view text)
{
    // Only ASCII '0' to '9' pass. Full-width digits, signs and texts of four or six characters are
    // rejected.
    return text.size() == 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One pass over every slot marks the endings of each length in a bitset per length. Ranks and
// holes are then read off those bitsets.
RosterStats ComputeRosterStats(const Roster& roster)
{
    RosterStats stats;
    stats.characters = static_cast<int>(roster.size());

    // Which endings of each length occur; index = the ending's value.
    std::bitset<Power10(5)> seen5;
    std::bitset<Power10(4)> seen4;
    std::bitset<Power10(3)> seen3;
    std::bitset<Power10(2)> seen2;
    std::bitset<Power10(1)> seen1;

    stats.perCharacter.reserve(roster.size());
    for (std::size_t r = 0; r < roster.size(); ++r) {
        CharacterCoverage character;
        character.row = r;
        // Reset for each row, so it counts only this character's different last digits, from 0 to
        // 10.
        std::bitset<10> lastDigits;
        for (const std::string& slot : roster[r].orbs) {
            if (!IsLotteryNumber(slot))
                continue;
            ++character.numbers;
            // For slot "12345", this marks 12345, 2345 and 345 here, then 45 (also counted in
            // endingCounts) and 5.
            seen5.set(static_cast<std::size_t>(EndingValue(slot, 5)));
            seen4.set(static_cast<std::size_t>(EndingValue(slot, 4)));
            seen3.set(static_cast<std::size_t>(EndingValue(slot, 3)));
            const int two = EndingValue(slot, 2);
            seen2.set(static_cast<std::size_t>(two));
            ++stats.endingCounts[static_cast<std::size_t>(two)];
            const int one = EndingValue(slot, 1);
            seen1.set(static_cast<std::size_t>(one));
            lastDigits.set(static_cast<std::size_t>(one));
        }
        character.lastDigits = static_cast<int>(lastDigits.count());
        stats.numbers += character.numbers;
        stats.perCharacter.push_back(character);
    }

    // The order matches the ranks: index 0 holds five-digit endings, for the 1st prize.
    const std::array<std::size_t, kRankCount> distinct{seen5.count(), seen4.count(), seen3.count(),
                                                       seen2.count(), seen1.count()};
    for (int k = 1; k <= kRankCount; ++k) {
        RankCoverage& rank = stats.ranks[static_cast<std::size_t>(k - 1)];
        rank.rank = k;
        // Rank 1 matches on 5 digits and rank 5 on 1, so possible runs from 100000 down to 10.
        rank.digits = 6 - k;
        rank.possible = Power10(rank.digits);
        rank.numbers = stats.numbers;
        rank.distinct = static_cast<int>(distinct[static_cast<std::size_t>(k - 1)]);
    }

    // The endings are scanned upward, so the holes come out in ascending order, zero-padded
    // ("07"). Two-digit holes belong to rank 4, three-digit holes to rank 3.
    for (int e = 0; e < Power10(2); ++e)
        if (!seen2.test(static_cast<std::size_t>(e)))
            stats.holes4.push_back(Digits(e, 2));
    for (int e = 0; e < Power10(3); ++e)
        if (!seen3.test(static_cast<std::size_t>(e)))
            stats.holes3.push_back(Digits(e, 3));
    return stats;
}

// Example: rank 4 (L = 2) with D = 37 gives scale 0, "37%". Rank 1 (L = 5) with D = 3 gives
// "0.003%".
std::string ChanceText(const RankCoverage& rank)
{
    // D / 10^L as a percentage: D / 10^(L - 2).
    return Decimal(rank.distinct, rank.digits - 2) + "%";
}

std::string ExpectedText(const RankCoverage& rank)
{
    // Example: N = 12 at rank 3 (L = 3) gives "0.012".
    return Decimal(rank.numbers, rank.digits);
}

std::string FifthChanceText(const CharacterCoverage& character)
{
    // Each distinct last digit is a tenth, so 7 digits give "70%" and all 10 give "100%".
    return Decimal(character.lastDigits, -1) + "%";
}

std::string FullWidthDigits(int value)
{
    static const char* const kFullWidth[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    // A negative value keeps its ASCII text, because the table is indexed by c - '0' and holds
    // digits only.
    if (value < 0)
        return std::to_string(value);
    std::string text;
    for (char c : std::to_string(value))
        text += kFullWidth[c - '0'];
    return text;
}

std::string RankCaption(int rank)
{
    return FullWidthDigits(rank) + "等";
}

std::string CoverageNote()
{
    return "下桁をばらけさせると『１本以上当たる確率』は上がりますが、『当選本数の期待値』は"
           "番号の数だけで決まるので増えません。";
}

std::string CoverageBasis()
{
    return "どの番号も同じ確率で出るとした場合の値です。上の等級にも当たる番号は、下の等級の分にも数えています。";
}

std::vector<SlotRef> SlotsWithEnding(const Roster& roster, std::string_view ending)
{
    std::vector<SlotRef> slots;
    // An empty ending, or one longer than a number, matches nothing. An ending holding non-digits
    // simply never matches.
    if (ending.empty() || ending.size() > 5)
        return slots;
    for (std::size_t r = 0; r < roster.size(); ++r) {
        // Slots are read by index, so each row's orbs must hold at least kSlotCount entries.
        for (int s = 0; s < kSlotCount; ++s) {
            const std::string& number = roster[r].orbs[static_cast<std::size_t>(s)];
            // Compares the number's last ending.size() characters: ending "45" matches "12345".
            if (IsLotteryNumber(number) && number.compare(5 - ending.size(), ending.size(), ending) == 0)
                slots.push_back({r, s});
        }
    }
    return slots;
}

std::string FormatStatsReport(const RosterStats& stats, const Roster& roster)
{
    std::string text;
    // Gathers every piece the writer hands over into one string.
    WriteStatsReport(stats, roster, [&text](std::string_view piece) { text += piece; });
    return text;
}

void WriteStatsReport(const RosterStats& stats, const Roster& roster,
                      const std::function<void(std::string_view)>& write)
{
    // Text builds up here and is handed to write only before a long name and at the end, so write
    // is called few times.
    std::string out;
    out += "ポムタロン統計\n";
    out += "キャラ: " + std::to_string(stats.characters) + " 人  番号: " + std::to_string(stats.numbers) +
           " 個（５桁の数字の番号だけを数えます）\n\n";

    out += CoverageBasis() + "\n";
    // Header widths equal the row widths below, so the columns line up on a terminal.
    out += PadRight("等級", 6) + PadRight("一致", 8) + PadRight("カバー", 16) + PadLeft("１本以上当たる確率", 20) +
           PadLeft("当選本数の期待値", 18) + "\n";
    for (const RankCoverage& rank : stats.ranks) {
        out += PadRight(RankCaption(rank.rank), 6) + PadRight("下" + FullWidthDigits(rank.digits) + "桁", 8) +
               PadRight(std::to_string(rank.distinct) + " / " + std::to_string(rank.possible), 16) +
               PadLeft(ChanceText(rank), 20) + PadLeft(ExpectedText(rank), 18) + "\n";
    }
    out += "※ " + CoverageNote() + "\n\n";

    const RankCoverage& fourth = stats.ranks[3];
    out += "下２桁の分布（４等）: " + std::to_string(fourth.distinct) + " / " +
           std::to_string(fourth.possible) + " 種類\n";
    out += "    ";
    for (int units = 0; units < 10; ++units)
        out += PadLeft(std::string{'x', static_cast<char>('0' + units)}, 4);
    out += "\n";
    for (int tens = 0; tens < 10; ++tens) {
        out += std::to_string(tens) + "x: ";
        for (int units = 0; units < 10; ++units)
            out +=
                PadLeft(std::to_string(stats.endingCounts[static_cast<std::size_t>(tens * 10 + units)]), 4);
        out += "\n";
    }
    out += "４等の穴（どの番号にも無い下２桁）: " + std::to_string(stats.holes4.size()) + " 個\n";
    AppendWrapped(out, stats.holes4, 20);
    out += "３等の穴（どの番号にも無い下３桁）: " + std::to_string(stats.holes3.size()) + " 個\n";
    AppendWrapped(out, stats.holes3, 20);
    out += "\n";

    out += "キャラ別の５等（下１桁）\n";
    out += PadLeft("No.", 4) + "  " + PadRight("キャラ名", 24) + PadLeft("番号数", 8) +
           PadLeft("下１桁の種類", 14) + PadLeft("５等の確率", 12) + "\n";
    for (const CharacterCoverage& character : stats.perCharacter) {
        // A row outside the roster gets an empty name instead of an out-of-range read.
        const std::string_view name =
            character.row < roster.size() ? std::string_view(roster[character.row].name) : std::string_view();
        out += PadLeft(std::to_string(character.row + 1), 4) + "  ";
        // Short names are decoded whole and padded to the 24-column width.
        if (name.size() < kLongName) {
            out += PadRight(DecodeCp932(name), 24);
        } else {
            // Every character takes one or two bytes, so a name this long fills its column
            // and needs no padding: it goes out as it is decoded.
            write(out);
            // Cleared after the flush so that the text is not written twice, and the buffered text
            // precedes the name's pieces.
            out.clear();
            DecodeCp932Pieces(name, write);
        }
        out += PadLeft(std::to_string(character.numbers), 8) + PadLeft(std::to_string(character.lastDigits), 14) +
               PadLeft(FifthChanceText(character), 12) + "\n";
    }
    // Sends whatever follows the last long name, or the whole report if no name was long.
    write(out);
}

} // namespace pykora
