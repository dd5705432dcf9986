// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Roster.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pykora {

// The tests a generated number passes before it goes into a slot. Each returns true when
// the candidate is to be rejected and changes nothing.

// Three equal adjacent characters anywhere.
bool HasTripleRun(std::string_view s);
// Two equal adjacent characters among positions 1 to len - 1 (for five digits: the pairs
// 1-2, 2-3 and 3-4; equal last two digits pass).
bool HasDoubleRun(std::string_view s);
// One character three or more times, adjacent or not.
bool HasTripleDigit(std::string_view s);
// Fewer than four of the ten digits occur.
bool HasFewDigitKinds(std::string_view s);
// Four adjacent digits rising or falling by one over positions 1-4 or 2-5, no wrap-around.
// A character that is not a digit, or is missing, counts as 0.
bool HasFourStep(std::string_view s);
// The first character is "0".
bool HasLeadingZero(std::string_view s);
// The first two characters are "0".
bool HasLeadingZeroRun(std::string_view s);

// The exclusion lines in force. A non-empty line of length L rejects every candidate whose
// L characters from position 6 - L on (counted from 1) equal it: for a five-digit candidate,
// its last L digits. A line longer than five never matches. Indexed so that a test costs
// five lookups however long the list is.
// Its size is fixed (a bit for each of the 111,110 digit strings of one to five digits), so a
// list of millions of lines costs no more than one of a few.
class ExclusionIndex {
public:
    ExclusionIndex() = default;
    explicit ExclusionIndex(const std::vector<std::string>& lines);

    // Adds one line, as the constructor takes each.
    void Add(std::string_view line);
    // Adds every line the other index holds.
    void Merge(const ExclusionIndex& other);

    bool IsExcludedNumber(std::string_view candidate) const;

private:
    static constexpr std::size_t kMaxLength = 5;

    void AllocateBits();

    // Per line length 1 to 5: one bit per digit string of that length.
    std::array<std::vector<std::uint64_t>, kMaxLength + 1> digitBits_;
    // Per line length 1 to 5: the lines that hold something other than digits.
    std::array<std::unordered_set<std::string>, kMaxLength + 1> otherLines_;
    bool hasOtherLines_ = false;
    bool empty_ = true;
};

// The duplicate test over the rows' slot texts: the candidate stands in a slot, scanning the
// rows from the top and stopping after the first row that holds an empty slot (or that
// holds the candidate). Rows below that row are never compared. It mirrors the rows and
// answers without a scan; every change of a slot must go through Set (or the index must be
// rebuilt) for the answers to stay exact.
class DuplicateIndex {
public:
    explicit DuplicateIndex(const Roster& rows);

    // Writes text into rows[row].orbs[slot] and keeps the index in step.
    void Set(Roster& rows, std::size_t row, std::size_t slot, std::string text);

    bool IsDuplicate(std::string_view candidate) const;

private:
    void Add(std::size_t row, const std::string& text);
    void Remove(std::size_t row, const std::string& text);

    std::vector<int> emptySlots_;         // per row
    std::set<std::size_t> rowsWithEmpty_; // rows holding at least one empty slot
    // Every non-empty text with the rows that hold it, in ascending order, a row once per
    // slot.
    std::unordered_map<std::string, std::vector<std::size_t>> rowsOf_;
};

} // namespace pykora
