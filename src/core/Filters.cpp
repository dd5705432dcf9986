// SPDX-License-Identifier: GPL-3.0-or-later
#include "Filters.h"

#include <algorithm>

namespace pykora {

namespace {

// Only ASCII digits count; other bytes, including full-width digits, do not.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of the digit at index i; a non-digit or a missing character counts as 0.
int DigitAt(std::string_view s, std::size_t i)
{
    // A short string such as "12" is compared as if padded with zeros.
    if (i >= s.size() || !IsDigit(s[i]))
        return 0;
    return s[i] - '0';
}

} // namespace

// Any byte counts, not only digits. For "10001", i = 2 sees 0, 0, 0 and returns true.
bool HasTripleRun(std::string_view s)
{
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i - 1] == s[i] && s[i] == s[i + 1])
            return true;
    }
    return false;
}

bool HasDoubleRun(std::string_view s)
{
    // The pair ending at the last position is never looked at.
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        // For "12344", only the pairs ending at indexes 1 to 3 are checked, so the result is
        // false.
        if (s[i - 1] == s[i])
            return true;
    }
    return false;
}

bool HasTripleDigit(std::string_view s)
{
    // The three copies need not be adjacent. For "12131", '1' reaches a count of 3 and the result
    // is true. All bytes are counted.
    std::array<int, 256> counts{};
    for (char c : s) {
        if (++counts[static_cast<unsigned char>(c)] >= 3)
            return true;
    }
    return false;
}

bool HasFewDigitKinds(std::string_view s)
{
    unsigned seen = 0;
    for (char c : s) {
        if (IsDigit(c))
            seen |= 1u << (c - '0');
    }
    int kinds = 0;
    // Each pass clears the lowest set bit, so the passes count the distinct digits. For "11223"
    // there are 3 kinds, giving true. Non-digits are ignored, and an empty string has 0 kinds.
    for (; seen != 0; seen &= seen - 1)
        ++kinds;
    return kinds < 4;
}

bool HasFourStep(std::string_view s)
{
    // Non-digits read as 0. For "x1234", d1 is 0, so 0 1 2 3 matches the first rising test and the
    // result is true.
    const int d1 = DigitAt(s, 0), d2 = DigitAt(s, 1), d3 = DigitAt(s, 2), d4 = DigitAt(s, 3),
              d5 = DigitAt(s, 4);
    if (d2 == d1 + 1 && d3 == d1 + 2 && d4 == d1 + 3)
        return true;
    if (d3 == d2 + 1 && d4 == d2 + 2 && d5 == d2 + 3)
        return true;
    if (d2 == d1 - 1 && d3 == d1 - 2 && d4 == d1 - 3)
        return true;
    if (d3 == d2 - 1 && d4 == d2 - 2 && d5 == d2 - 3)
        return true;
    return false;
}

bool HasLeadingZero(std::string_view s)
{
    return !s.empty() && s[0] == '0';
}

bool HasLeadingZeroRun(std::string_view s)
{
    return s.size() >= 2 && s[0] == '0' && s[1] == '0';
}

ExclusionIndex::ExclusionIndex(const std::vector<std::string>& lines)
{
    AllocateBits();
    for (const std::string& line : lines)
        Add(line);
}

// Length L gets 10^L bits rounded up to 64-bit words: 1, 2, 16, 157 and 1563 words for lengths 1
// to 5. Slot 0 is unused. A filled slot 1 marks the work as done, so repeated calls are cheap.
void ExclusionIndex::AllocateBits()
{
    if (!digitBits_[1].empty())
        return;
    std::size_t bits = 1;
    for (std::size_t length = 1; length <= kMaxLength; ++length) {
        bits *= 10;
        digitBits_[length].assign((bits + 63) / 64, 0);
    }
}

void ExclusionIndex::Add(std::string_view line)
{
    const std::size_t length = line.size();
    if (length == 0 || length > kMaxLength)
        return; // never matches
    AllocateBits();
    empty_ = false;
    // An all-digit line is a bit at its value within its own length, so "800" and "0800" stay
    // distinct: bit 800 at length 3 and bit 800 at length 4. Other lines go to a set for their
    // length.
    if (std::all_of(line.begin(), line.end(), IsDigit)) {
        std::size_t value = 0;
        for (char c : line)
            value = value * 10 + static_cast<std::size_t>(c - '0');
        digitBits_[length][value / 64] |= std::uint64_t{1} << (value % 64);
    } else {
        otherLines_[length].emplace(line);
        hasOtherLines_ = true;
    }
}

void ExclusionIndex::Merge(const ExclusionIndex& other)
{
    if (other.empty_)
        return;
    AllocateBits();
    empty_ = false;
    // Both sides were allocated by AllocateBits, so the vectors have equal sizes and can be ORed
    // word by word.
    for (std::size_t length = 1; length <= kMaxLength; ++length) {
        std::vector<std::uint64_t>& bits = digitBits_[length];
        const std::vector<std::uint64_t>& more = other.digitBits_[length];
        for (std::size_t i = 0; i < more.size(); ++i)
            bits[i] |= more[i];
        otherLines_[length].insert(other.otherLines_[length].begin(), other.otherLines_[length].end());
    }
    hasOtherLines_ = hasOtherLines_ || other.hasOtherLines_;
}

bool ExclusionIndex::IsExcludedNumber(std::string_view candidate) const
{
    // A line of length L looks at the characters from index 5 - L to index 4.
    if (empty_ || candidate.size() < kMaxLength)
        return false;
    std::size_t value = 0;
    std::size_t scale = 1;
    bool digits = true;
    // Suffixes of the first kMaxLength characters are built from the right. For "12800", length 1
    // gives 0, length 2 gives 00 and length 3 gives 800, which matches a "800" entry. After a
    // non-digit, longer suffixes are looked up only in otherLines_.
    for (std::size_t length = 1; length <= kMaxLength; ++length) {
        const std::size_t from = kMaxLength - length;
        const char c = candidate[from];
        digits = digits && IsDigit(c);
        if (digits) {
            value += static_cast<std::size_t>(c - '0') * scale;
            scale *= 10;
            if (digitBits_[length][value / 64] & (std::uint64_t{1} << (value % 64)))
                return true;
        } else if (hasOtherLines_ &&
                   otherLines_[length].count(std::string(candidate.substr(from, length))) != 0) {
            return true;
        }
    }
    return false;
}

DuplicateIndex::DuplicateIndex(const Roster& rows) : emptySlots_(rows.size(), 0)
{
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (const std::string& slot : rows[r].orbs)
            Add(r, slot);
    }
}

// The old text is removed before the new one is added, so counts stay right even when the text is
// unchanged.
void DuplicateIndex::Set(Roster& rows, std::size_t row, std::size_t slot, std::string text)
{
    std::string& target = rows[row].orbs[slot];
    Remove(row, target);
    Add(row, text);
    target = std::move(text);
}

bool DuplicateIndex::IsDuplicate(std::string_view candidate) const
{
    // The scan reads every row down to the first one that holds an empty slot; an empty
    // candidate is found in that very row.
    if (candidate.empty())
        return !rowsWithEmpty_.empty();
    const auto it = rowsOf_.find(std::string(candidate));
    if (it == rowsOf_.end())
        return false;
    // The result mirrors a scan that stops at the first row holding an empty slot. With holders
    // {2, 7} and first empty row 4, it returns true because 2 ≤ 4. With holders {7}, it returns
    // false.
    return rowsWithEmpty_.empty() || it->second.front() <= *rowsWithEmpty_.begin();
}

void DuplicateIndex::Add(std::size_t row, const std::string& text)
{
    // Empty slots are counted per row, and a row enters rowsWithEmpty_ only on its first empty
    // slot.
    if (text.empty()) {
        if (emptySlots_[row]++ == 0)
            rowsWithEmpty_.insert(row);
        return;
    }
    std::vector<std::size_t>& holders = rowsOf_[text];
    // Holders stay sorted. A row holding the same text twice appears twice, so one removal leaves
    // the other.
    holders.insert(std::upper_bound(holders.begin(), holders.end(), row), row);
}

void DuplicateIndex::Remove(std::size_t row, const std::string& text)
{
    if (text.empty()) {
        if (--emptySlots_[row] == 0)
            rowsWithEmpty_.erase(row);
        return;
    }
    // The text must currently be held by that row; lower_bound then removes one occurrence of it.
    const auto it = rowsOf_.find(text);
    std::vector<std::size_t>& holders = it->second;
    holders.erase(std::lower_bound(holders.begin(), holders.end(), row));
    if (holders.empty())
        rowsOf_.erase(it);
}

} // namespace pykora
