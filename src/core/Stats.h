// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Roster.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pykora {

// What a roster covers: which prize endings its numbers hold. Only slots holding a lottery
// number (exactly five ASCII digits) count; empty, blank or malformed slots win nothing
// and so cover nothing.

inline constexpr int kRankCount = 5;
inline constexpr int kTwoDigitEndings = 100;

// One prize rank k; its numbers are matched on the last 6 - k digits.
struct RankCoverage {
    int rank = 0;     // 1 to 5
    int digits = 0;   // L = 6 - rank
    int possible = 0; // 10^L endings of that length
    int numbers = 0;  // N: the slots that hold a lottery number
    int distinct = 0; // D: the different L-digit endings among them
};

// One character's hold on the 5th prize.
struct CharacterCoverage {
    std::size_t row = 0; // index of the character in the roster
    int numbers = 0;     // slots holding a lottery number
    int lastDigits = 0;  // different last digits among them: its 5th-prize chance in tenths
};

struct RosterStats {
    int characters = 0;                               // rows of the roster, numbers or not
    int numbers = 0;                                  // slots holding a lottery number
    std::array<RankCoverage, kRankCount> ranks{};     // ranks[0] is the 1st prize
    std::vector<CharacterCoverage> perCharacter;      // one per roster row, in roster order
    std::array<int, kTwoDigitEndings> endingCounts{}; // slots per two-digit ending "00".."99"
    std::vector<std::string> holes4;                  // two-digit endings no slot holds, ascending
    std::vector<std::string> holes3;                  // three-digit endings no slot holds, ascending
};

// Exactly five ASCII digits.
bool IsLotteryNumber(std::string_view text);

RosterStats ComputeRosterStats(const Roster& roster);

// Exact decimal texts of the figures, so that every view shows the same digits.
// The chance that at least one slot matches the rank's winning number when that one number
// is drawn uniformly, D / 10^L, as a percentage ("12.3%" style).
std::string ChanceText(const RankCoverage& rank);
// The expected number of slots that match it, N / 10^L, with as many decimals as the rank
// has digits ("0.0100" style). Spreading endings does not change it; only more numbers do.
std::string ExpectedText(const RankCoverage& rank);
// A character's 5th-prize chance, "70%".
std::string FifthChanceText(const CharacterCoverage& character);
// Full-width rank caption, "１等".
std::string RankCaption(int rank);
// The value in full-width digits, as captions write them ("５").
std::string FullWidthDigits(int value);

// The note shown beside the figures: coverage is not profit.
std::string CoverageNote();
// What the figures assume and count, said plainly.
std::string CoverageBasis();

// One number slot of the roster: its row and its slot (0 to 9).
struct SlotRef {
    std::size_t row = 0;
    int slot = 0;
    bool operator==(const SlotRef&) const = default;
};
// The slots whose lottery number ends in the ending (one to five ASCII digits), in roster
// order.
std::vector<SlotRef> SlotsWithEnding(const Roster& roster, std::string_view ending);

// The figures as plain UTF-8 text with Japanese labels, names decoded from CP932.
std::string FormatStatsReport(const RosterStats& stats, const Roster& roster);
// The same text handed to write a piece at a time, never a character cut, so that a huge
// name is printed without a copy of its own.
void WriteStatsReport(const RosterStats& stats, const Roster& roster,
                      const std::function<void(std::string_view)>& write);

} // namespace pykora
