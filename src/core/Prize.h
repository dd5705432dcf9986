// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Roster.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pykora {

// Winning numbers, the prize check, the near-pin check and the hit-result file. Texts are
// the roster's own bytes (CP932); winning numbers are ASCII digits. Numbers are compared as
// texts, so leading zeros count.

// The key filter of the winning-number boxes: ASCII digits and backspace (code 8) pass,
// and the comma too where a box takes a list; everything else is discarded.
bool IsWinningNumberKey(char32_t key, bool commaAllowed);

// The integer the text spells (an optional sign, then ASCII digits only, within 32 bits);
// fallback for anything else.
int StrToIntDef(std::string_view text, int fallback);

// The character a box that takes numbers reads for c: the full-width digits, the full-width
// comma and the ideographic space (what an input method in full-width mode types and what
// web pages show) as their ASCII forms; any other character as it is. The one rule for
// pasted and given numbers: WinningBoxText reads by it, and so does the window's paste into
// the winning-number boxes and the character editor's numbers.
char32_t NumberBoxChar(char32_t c);

// A winning-number box's text (CP932) as the checks read it: every character as
// NumberBoxChar reads it, and the blanks around the text gone. Typed keys are still filtered
// by IsWinningNumberKey; this is for pasted and given text.
std::string WinningBoxText(std::string_view cp932);

// Whether the 1st-prize text makes the two check buttons usable: five characters that
// convert to an integer whose value is not -9, the value a failed conversion yields. The
// text is read through WinningBoxText first.
bool EnablesPrizeChecks(std::string_view firstPrizeText);

// Appends the comma-separated numbers of one lower-prize box to list. length is the digit
// count of the box's prize (4 to 1). Every item of the right length is appended; the
// result is false when the text is empty or any item has another length. The text is read
// through WinningBoxText first.
bool ParseWinningNumbers(int length, std::string_view text, std::vector<std::string>& list);

// What a check makes of the winning-number boxes: not ready when the 1st-prize text leaves
// the check buttons unusable (nothing to say then), invalid when a box it reads is wrong.
enum class WinningInput { NotReady, Invalid, Valid };

struct WinningList {
    WinningInput input = WinningInput::NotReady;
    // When invalid, the first box at fault: 0 for the 1st prize's, 1 to 4 for the lower ones.
    int faultyBox = -1;
    // The 1st-prize text, then the numbers of the 2nd- to 5th-prize boxes in order.
    std::vector<std::string> numbers;
};

// The list a prize check runs on, from the texts of the five boxes; every lower box is read.
WinningList BuildWinningList(std::string_view first, const std::array<std::string_view, 4>& lower);

struct NearPinNumbers {
    WinningInput input = WinningInput::NotReady;
    // When invalid, the box at fault: 1, the 2nd prize's (the 1st only ever leaves it not ready).
    int faultyBox = -1;
    std::string first;
    std::vector<std::string> seconds;  // a 2nd-prize box may hold several
};

// What a near-pin check runs on: the 1st-prize text and the numbers of the 2nd-prize box.
NearPinNumbers BuildNearPinNumbers(std::string_view first, std::string_view second);

// The best prize rank (1 to 5) the number wins against the list, 0 for none. An entry's
// length tells its rank (6 - length); the number must be five characters to win.
int PrizeOfNumber(std::string_view number, const std::vector<std::string>& list);

// 1 when the number misses the 1st prize in exactly one place; 2 when its last four digits
// miss the 2nd prize in exactly one place or its first four digits are the 2nd prize; else
// 0. Both winning numbers must have their full length (5 and 4), the number at least five.
int NearPinOfNumber(std::string_view number, std::string_view firstPrize, std::string_view secondPrize);
// The same against every number of a 2nd-prize box: a near pin of any of them counts,
// and the 1st-prize test still comes first.
int NearPinOfNumber(std::string_view number, std::string_view firstPrize,
                    const std::vector<std::string>& secondPrizes);

// What a check made of one number slot: the prize it won, or, after the near-pin check, the
// prize it missed by one place.
enum class HitKind : std::uint8_t { None, Prize, NearPin };

struct SlotHit {
    HitKind kind = HitKind::None;
    // The prize won (1 to 5) or only just missed (1 or 2); 0 with HitKind::None.
    std::uint8_t rank = 0;

    static SlotHit Won(int rank);
    static SlotHit Missed(int rank);
    // The slot's code as the command line prints it: the rank, 0 for nothing.
    int Code() const { return rank; }
    friend bool operator==(const SlotHit&, const SlotHit&) = default;
};

// The result of the last check: one row per roster row, one entry per number slot.
class HitTable {
public:
    using Row = std::array<SlotHit, kSlotCount>;

    // The number of rows checked; 0 once the table is emptied.
    int Count() const { return static_cast<int>(rows_.size()); }
    // The slot's result; nothing outside the table (an emptied table or rows added since).
    SlotHit At(int row, int slot) const;

    void Clear() { rows_.clear(); }
    void Append(const Row& row) { rows_.push_back(row); }

private:
    std::vector<Row> rows_;
};

// The slots that won each rank, counts[0] for the 1st prize.
struct PrizeCounts {
    std::array<int, 5> counts{};
};

// Near misses of the 1st and the 2nd prize.
struct NearPinCounts {
    int first = 0;
    int second = 0;
};

// Replaces the table's rows with the prize of every slot, one row per roster row, and counts
// each slot at its best rank.
PrizeCounts CheckPrizes(const Roster& rows, const std::vector<std::string>& list, HitTable& hits);

// Replaces the table's rows with the near pin of every slot and counts them.
NearPinCounts CheckNearPins(const Roster& rows, std::string_view firstPrize,
                            const std::vector<std::string>& secondPrizes, HitTable& hits);

// The status-bar lines of the two checks (UTF-8).
std::string PrizeSummary(const PrizeCounts& counts);
std::string NearPinSummary(const NearPinCounts& counts);

// Writes the hit-result file: a header line, then one line per roster row with the name and
// the numbers that won the 1st to 5th prize, comma-joined in slot order; six tab-separated
// fields on every line, CP932, CR LF. Near misses are no prize and have no field. Throws
// FileCreateError; the old file stays whole then.
void SaveHitResults(const std::filesystem::path& path, const Roster& rows, const HitTable& hits);

// What SaveHitResults writes.
std::string HitResultsText(const Roster& rows, const HitTable& hits);

// The first line of every hit-result file, CP932, without its line break: what tells the
// file from a roster.
std::string_view HitResultsHeading();

}  // namespace pykora
