#pragma once

#include "Roster.h"
#include "TinyDim.h"

#include <array>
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

// Whether the 1st-prize text makes the two check buttons usable: five characters that
// convert to an integer whose value is not -9, the value a failed conversion yields.
bool EnablesPrizeChecks(std::string_view firstPrizeText);

// Appends the comma-separated numbers of one lower-prize box to list. length is the digit
// count of the box's prize (4 to 1). Every item of the right length is appended; the
// result is false when the text is empty or any item has another length.
bool ParseWinningNumbers(int length, std::string_view text, std::vector<std::string>& list);

// What a check makes of the winning-number boxes: not ready when the 1st-prize text leaves
// the check buttons unusable (nothing to say then), invalid when a box it reads is wrong.
enum class WinningInput { NotReady, Invalid, Valid };

struct WinningList {
    WinningInput input = WinningInput::NotReady;
    // The 1st-prize text, then the numbers of the 2nd- to 5th-prize boxes in order.
    std::vector<std::string> numbers;
};

// The list a prize check runs on, from the texts of the five boxes; every lower box is read.
WinningList BuildWinningList(std::string_view first, const std::array<std::string_view, 4>& lower);

struct NearPinNumbers {
    WinningInput input = WinningInput::NotReady;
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

// The slots that won each rank, counts[0] for the 1st prize.
struct PrizeCounts {
    std::array<int, 5> counts{};
};

// Near misses of the 1st and the 2nd prize.
struct NearPinCounts {
    int first = 0;
    int second = 0;
};

// Empties hitDim, then writes the prize code of every slot, one row per roster row and one
// column per slot, and counts each slot at its best rank.
PrizeCounts CheckPrizes(const Roster& rows, const std::vector<std::string>& list, _TinyDim& hitDim);

// Empties hitDim, then writes the near-pin code of every slot and counts them.
NearPinCounts CheckNearPins(const Roster& rows, std::string_view firstPrize,
                            const std::vector<std::string>& secondPrizes, _TinyDim& hitDim);

// The status-bar lines of the two checks (UTF-8).
std::string PrizeSummary(const PrizeCounts& counts);
std::string NearPinSummary(const NearPinCounts& counts);

// The code in a cell of the check table: 0 outside the table or when the text is no integer.
int CodeOfCell(const _TinyDim& hitDim, int column, int row);

// Writes the hit-result file: a header line, then one line per roster row with the name and
// the numbers that won the 1st to 5th prize, comma-joined in slot order; six tab-separated
// fields on every line, CP932, CR LF. Throws FileCreateError; the old file stays whole then.
void SaveHitResults(const std::filesystem::path& path, const Roster& rows, const _TinyDim& hitDim);

// What SaveHitResults writes.
std::string HitResultsText(const Roster& rows, const _TinyDim& hitDim);

}  // namespace pykora
