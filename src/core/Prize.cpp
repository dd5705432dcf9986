// SPDX-License-Identifier: GPL-3.0-or-later
#include "Prize.h"

#include "Cp932.h"
#include "TextFile.h"
#include "TinyDim.h"

#include <climits>

namespace pykora {

namespace {

// Prize ranks run from 1 to 5. A 1st-prize number has five digits, and each lower rank has one
// digit fewer.
constexpr int kRanks = 5;
constexpr std::size_t kNumberLength = 5;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// These are the lead bytes of a CP932 double-byte character. Such a byte takes the next byte with
// it, so a trail byte in the ASCII range is never read on its own as a digit or a comma.
bool IsCp932LeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Control characters and the space count as blanks. NUL and the bytes from 0x7F up do not.
bool IsAsciiBlank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

// The code point of one double-byte CP932 character; U+FFFD for a pair that is none.
char32_t CodePointOfPair(std::string_view pair)
{
    // The pair is decoded to UTF-8 and the code point is rebuilt from it. A result of any other
    // length or lead pattern, an empty one included, gives U+FFFD. NumberBoxChar leaves that
    // unchanged, so WinningBoxText keeps the original pair.
    const std::string utf8 = DecodeCp932(pair);
    const auto byte = [&](std::size_t at) {
        return static_cast<char32_t>(static_cast<unsigned char>(utf8[at]));
    };
    // Every double-byte character lies in the Basic Multilingual Plane: two or three bytes.
    if (utf8.size() == 2 && (byte(0) & 0xE0) == 0xC0)
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    if (utf8.size() == 3 && (byte(0) & 0xF0) == 0xE0)
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return U'\uFFFD';
}

}  // namespace

bool IsWinningNumberKey(char32_t key, bool commaAllowed)
{
    return (key >= U'0' && key <= U'9') || key == U'\b' || (commaAllowed && key == U',');
}

int StrToIntDef(std::string_view text, int fallback)
{
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    // An empty text or a lone sign gives fallback.
    if (i == text.size())
        return fallback;
    // The value is accumulated in 64 bits and the loop stops past INT_MAX + 1, a magnitude that
    // only a minus sign makes fit. "-2147483648" passes and becomes INT_MIN. "2147483648" also
    // passes the loop but is refused below.
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return fallback;
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return fallback;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return fallback;
    return static_cast<int>(value);
}

// Any other character, U+FFFD included, comes back unchanged.
char32_t NumberBoxChar(char32_t c)
{
    if (c >= U'\uFF10' && c <= U'\uFF19')  // ０ to ９
        return U'0' + (c - U'\uFF10');
    if (c == U'\uFF0C')  // ，
        return U',';
    if (c == U'\u3000')  // the ideographic space
        return U' ';
    return c;
}

std::string WinningBoxText(std::string_view cp932)
{
    std::string ascii;
    ascii.reserve(cp932.size());
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        const auto lead = static_cast<unsigned char>(cp932[i]);
        // A single-byte character, or a lead byte that ends the text with no partner, goes in
        // unchanged.
        if (!IsCp932LeadByte(lead) || i + 1 == cp932.size()) {
            ascii += cp932[i];
            continue;
        }
        // A double-byte character that NumberBoxChar reads as ASCII goes in as that.
        const char32_t read = NumberBoxChar(CodePointOfPair(cp932.substr(i, 2)));
        if (read < 0x80)
            ascii += static_cast<char>(read);
        else
            ascii.append(cp932.substr(i, 2));
        // This skips the trail byte just consumed.
        ++i;
    }
    // Trimming comes after conversion, so an ideographic space around the numbers, now an ASCII
    // space, is trimmed too. A full-width space followed by ５ full-width digits and an ASCII space
    // reads as "12345".
    std::size_t begin = 0;
    std::size_t end = ascii.size();
    while (begin < end && IsAsciiBlank(ascii[begin]))
        ++begin;
    while (end > begin && IsAsciiBlank(ascii[end - 1]))
        --end;
    return ascii.substr(begin, end - begin);
}

bool EnablesPrizeChecks(std::string_view firstPrizeText)
{
    const std::string text = WinningBoxText(firstPrizeText);
    // A five-character text that converts to -9 is refused like a failed conversion. "-0009"
    // leaves the buttons unusable, while "-1234" enables them.
    return text.size() == kNumberLength && StrToIntDef(text, -9) != -9;
}

bool ParseWinningNumbers(int length, std::string_view boxText, std::vector<std::string>& list)
{
    const std::string text = WinningBoxText(boxText);
    if (text.empty())
        return false;
    std::vector<std::string> items = ParseCommaText(text);
    // Blanks alone give no item: such a box names no number, just as an empty one.
    if (items.empty())
        return false;
    bool valid = true;
    // Items of the wrong length are dropped but the rest are still appended, so list may grow even
    // when the result is false.
    for (std::string& item : items) {
        if (static_cast<int>(item.size()) == length)
            list.push_back(std::move(item));
        else
            valid = false;
    }
    return valid;
}

WinningList BuildWinningList(std::string_view first, const std::array<std::string_view, 4>& lower)
{
    WinningList result;
    if (!EnablesPrizeChecks(first))
        return result;
    result.numbers.push_back(WinningBoxText(first));
    bool valid = true;
    for (std::size_t box = 0; box < lower.size(); ++box) {
        // The parse comes first in the condition, so every box is read even after a fault. Box 0
        // is the 2nd prize with four digits, and box 3 is the 5th prize with one. Only the first
        // faulty box is recorded, as 1 to 4.
        if (!ParseWinningNumbers(4 - static_cast<int>(box), lower[box], result.numbers) && valid) {
            valid = false;
            result.faultyBox = static_cast<int>(box) + 1;
        }
    }
    result.input = valid ? WinningInput::Valid : WinningInput::Invalid;
    // An invalid list is emptied, the 1st prize included, so no check runs on part of the numbers.
    if (!valid)
        result.numbers.clear();
    return result;
}

NearPinNumbers BuildNearPinNumbers(std::string_view first, std::string_view second)
{
    NearPinNumbers result;
    if (!EnablesPrizeChecks(first))
        return result;
    result.first = WinningBoxText(first);
    result.input = ParseWinningNumbers(4, second, result.seconds) ? WinningInput::Valid : WinningInput::Invalid;
    if (result.input == WinningInput::Invalid)
        result.faultyBox = 1;
    return result;
}

int PrizeOfNumber(std::string_view number, const std::vector<std::string>& list)
{
    if (number.size() < kNumberLength)
        return 0;
    // The search starts past the last rank so that no match maps to 0 at the end. A lower rank
    // number is a better prize.
    int best = kRanks + 1;
    for (const std::string& winning : list) {
        // Only entries of one to five digits name a rank.
        if (winning.empty() || winning.size() > kNumberLength)
            continue;
        // Length 5 gives rank 1, compared from position 0. Length 1 gives rank 5, compared on the
        // last character. Against the list {"12347", "7"}, "12347" matches both and keeps 1, while
        // "99997" matches only at rank 5.
        const int rank = kRanks + 1 - static_cast<int>(winning.size());
        // The tail from the rank's position, at most ten characters: a number longer than
        // five characters never equals an entry.
        if (number.substr(static_cast<std::size_t>(rank - 1), 10) == winning && rank < best)
            best = rank;
    }
    return best > kRanks ? 0 : best;
}

int NearPinOfNumber(std::string_view number, std::string_view firstPrize, std::string_view secondPrize)
{
    if (number.size() < kNumberLength || firstPrize.size() != kNumberLength || secondPrize.size() != 4)
        return 0;

    // Only the first five characters count here, even for a longer number. With 1st prize "12345",
    // "12395" matches four places and is a 1st-prize near pin. An exact match gives five and falls
    // through to the 2nd-prize tests.
    int same = 0;
    for (std::size_t i = 0; i < 5; ++i)
        same += number[i] == firstPrize[i];
    if (same == 4)
        return 1;

    // The last four digits against the 2nd prize, place by place.
    same = 0;
    // With 2nd prize "2345", "12395" matches three of its last four places and gives 2.
    for (std::size_t i = 1; i < 5; ++i)
        same += number[i] == secondPrize[i - 1];
    if (same == 3)
        return 2;

    // The 2nd prize one place too far to the left.
    same = 0;
    for (std::size_t i = 0; i < 4; ++i)
        same += number[i] == secondPrize[i];
    if (same == 4)
        return 2;
    return 0;
}

int NearPinOfNumber(std::string_view number, std::string_view firstPrize,
                    const std::vector<std::string>& secondPrizes)
{
    int code = 0;
    // A 1st-prize near pin ends the search. A 2nd-prize one is only remembered, since a later
    // number may still give 1.
    for (const std::string& second : secondPrizes) {
        const int c = NearPinOfNumber(number, firstPrize, second);
        if (c == 1)
            return 1;
        if (c == 2)
            code = 2;
    }
    return code;
}

SlotHit SlotHit::Won(int rank)
{
    // A rank out of range, such as the 0 that PrizeOfNumber gives for no win, becomes an empty
    // hit.
    if (rank < 1 || rank > kRanks)
        return {};
    return {HitKind::Prize, static_cast<std::uint8_t>(rank)};
}

SlotHit SlotHit::Missed(int rank)
{
    if (rank < 1 || rank > 2)
        return {};
    return {HitKind::NearPin, static_cast<std::uint8_t>(rank)};
}

SlotHit HitTable::At(int row, int slot) const
{
    // A query out of range returns an empty hit rather than failing, so callers may ask about
    // roster rows added after the check.
    if (row < 0 || row >= Count() || slot < 0 || slot >= kSlotCount)
        return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(slot)];
}

PrizeCounts CheckPrizes(const Roster& rows, const std::vector<std::string>& list, HitTable& hits)
{
    // The table is cleared first so that its row r stays the result of roster row r.
    hits.Clear();
    PrizeCounts result;
    for (const RosterRow& row : rows) {
        HitTable::Row found;
        for (std::size_t s = 0; s < found.size(); ++s) {
            found[s] = SlotHit::Won(PrizeOfNumber(row.orbs[s], list));
            if (found[s].kind == HitKind::Prize)
                ++result.counts[static_cast<std::size_t>(found[s].rank) - 1];
        }
        hits.Append(found);
    }
    return result;
}

NearPinCounts CheckNearPins(const Roster& rows, std::string_view firstPrize,
                            const std::vector<std::string>& secondPrizes, HitTable& hits)
{
    hits.Clear();
    NearPinCounts result;
    for (const RosterRow& row : rows) {
        HitTable::Row found;
        for (std::size_t s = 0; s < found.size(); ++s) {
            found[s] = SlotHit::Missed(NearPinOfNumber(row.orbs[s], firstPrize, secondPrizes));
            // Missed gives rank 1 or 2 only with HitKind::NearPin and 0 otherwise, so the rank
            // alone picks the count.
            if (found[s].rank == 1)
                ++result.first;
            else if (found[s].rank == 2)
                ++result.second;
        }
        hits.Append(found);
    }
    return result;
}

std::string PrizeSummary(const PrizeCounts& counts)
{
    static constexpr const char* kLabels[kRanks] = {"１等：", "２等：", "３等：", "４等：", "５等："};
    std::string text;
    for (std::size_t i = 0; i < kRanks; ++i) {
        // The unit and separator go before every label after the first, giving "１等：N 本、" through
        // "５等：N 本 当選しました。".
        if (i > 0)
            text += " 本、";
        text += kLabels[i];
        text += std::to_string(counts.counts[i]);
    }
    text += " 本 当選しました。";
    return text;
}

std::string NearPinSummary(const NearPinCounts& counts)
{
    return "１等：" + std::to_string(counts.first) + " 本、" + "２等：" + std::to_string(counts.second) +
           " 本" + " ニアピンしました。";
}

void SaveHitResults(const std::filesystem::path& path, const Roster& rows, const HitTable& hits)
{
    WriteFileBytes(path, HitResultsText(rows, hits));
}

std::string_view HitResultsHeading()
{
    // The heading goes to the file in its code page; converted once.
    static const std::string heading = [] {
        std::string line;
        for (const char* text : {"キャラ名", "１等", "２等", "３等", "４等", "５等"}) {
            if (!line.empty())
                line += '\t';
            line += EncodeCp932(text).value();
        }
        return line;
    }();
    return heading;
}

std::string HitResultsText(const Roster& rows, const HitTable& hits)
{
    const std::string_view heading = HitResultsHeading();

    // Six fields a line, written straight from the rows: a long name is never copied on the
    // way but into the text itself.
    std::size_t size = heading.size() + 2;
    for (const RosterRow& row : rows)
        size += row.name.size() + kRanks + 2 + kSlotCount * (kNumberLength + 1);
    std::string text;
    text.reserve(size);
    text += heading;
    text += "\r\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const RosterRow& row = rows[r];
        text += row.name;
        // Each rank gets its field even when it is empty, so every line keeps six fields. A slot
        // has one rank, so it lands in one field at most.
        for (int rank = 1; rank <= kRanks; ++rank) {
            text += '\t';
            bool first = true;
            for (int s = 0; s < kSlotCount; ++s) {
                const SlotHit hit = hits.At(static_cast<int>(r), s);
                // Near pins and empty hits are skipped. A roster row past the table's end reads as
                // empty and gives five empty fields.
                if (hit.kind != HitKind::Prize || hit.rank != rank)
                    continue;
                if (!first)
                    text += ',';
                text += row.orbs[static_cast<std::size_t>(s)];
                first = false;
            }
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace pykora
