// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A run of the number button read as plainly as its rules are written: lists that entries
// leave by erasing, and the plain duplicate and exclusion scans of PlainScans.h. Slow, and
// short enough to check by eye; the yardstick that the tests hold the engine's indexes and
// bookkeeping against. Any difference in a draw or an answer changes the numbers a seed
// gives.

#include "Filters.h"
#include "Generation.h"
#include "PlainScans.h"
#include "RandomSource.h"
#include "Roster.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace plain {

using pykora::GenerationOptions;
using pykora::GenerationOutcome;
using pykora::GenerationResult;
using pykora::kSlotCount;
using pykora::RandomSource;
using pykora::Roster;

namespace detail {

// Draws single digits until one is not in taken. It never returns once taken holds all ten digits;
// the callers here pass at most three.
inline std::string DigitNotIn(RandomSource& random, const std::string& taken)
{
    for (;;) {
        std::string digit = random.RandomDigits(1);
        if (taken.find(digit) == std::string::npos)
            return digit;
    }
}

// Entries in the aim list are two characters, so the second is the last digit; shorter entries
// give '\0', which no digit matches.
inline char LastDigitOf(const std::string& entry)
{
    return entry.size() >= 2 ? entry[1] : '\0';
}

// Removes and returns the first entry whose last digit is `digit`; "" when there is none.
inline std::string TakeEndingIn(std::vector<std::string>& list, char digit)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [digit](const std::string& entry) { return LastDigitOf(entry) == digit; });
    if (it == list.end())
        return {};
    std::string entry = *it;
    list.erase(it);
    return entry;
}

// An empty list gives "", so a slot filled from it stays empty and later gets all five digits
// drawn.
inline std::string TakeFront(std::vector<std::string>& list)
{
    if (list.empty())
        return {};
    std::string entry = list.front();
    list.erase(list.begin());
    return entry;
}

} // namespace detail

// Returns shuffled two-digit endings, ten per character. From 10 characters up, every ten
// characters add a full block of endings 00 to 99, and only the remainder is drawn: 23 characters
// give 200 block entries plus 30 drawn. Below ten, checked rows first seed single digits (ten each
// for fifth prizes, three distinct ones for statue groups), and empty entries pad the pool up to
// the target.
inline std::vector<std::string> BuildAimList(std::int32_t characters, std::int32_t checked,
                                             const GenerationOptions& options, RandomSource& random)
{
    std::vector<std::string> pool;
    std::vector<std::string> blocks;
    std::size_t target = 10 * static_cast<std::size_t>(characters);
    if (characters >= 10) {
        for (std::int32_t copy = 0; copy < characters / 10; ++copy) {
            for (int ending = 0; ending < 100; ++ending)
                blocks.push_back(
                    {static_cast<char>('0' + ending / 10), static_cast<char>('0' + ending % 10)});
        }
        target = 10 * static_cast<std::size_t>(characters % 10);
    } else {
        if (options.sureFifthPrize) {
            for (std::int32_t c = 0; c < checked; ++c) {
                for (char digit = '0'; digit <= '9'; ++digit)
                    pool.push_back(std::string(1, digit));
            }
        }
        if (options.statueGroups) {
            for (std::int32_t c = 0; c < checked; ++c) {
                std::string digits;
                for (int i = 0; i < 3; ++i)
                    digits += detail::DigitNotIn(random, digits);
                for (char digit : digits)
                    pool.push_back(std::string(1, digit));
            }
        }
    }
    while (pool.size() < target)
        pool.push_back("");
    // A seeded digit d gets a random tens digit before it, so it keeps d as its last digit; an
    // empty entry gets two random digits. After 100 draws that all match an entry already in the
    // pool, the last draw is kept.
    for (std::string& entry : pool) {
        std::string candidate;
        for (int attempt = 0; attempt < 100; ++attempt) {
            candidate = entry.size() == 1 ? random.RandomDigits(1) + entry : random.RandomDigits(2);
            if (std::find(pool.begin(), pool.end(), candidate) == pool.end())
                break;
        }
        entry = candidate;
    }
    // The blocks join after the duplicate check, so they may repeat drawn endings.
    pool.insert(pool.end(), blocks.begin(), blocks.end());

    std::vector<std::string> result;
    // Shuffles by drawing an index and erasing that entry. The number and order of draws must
    // match the engine's, or a seed gives different numbers.
    while (!pool.empty()) {
        const std::int32_t k = random.Random(static_cast<std::int32_t>(pool.size()));
        result.push_back(pool[static_cast<std::size_t>(k)]);
        pool.erase(pool.begin() + k);
    }
    return result;
}

// One run of the number button, as GenerateNumbers makes it, without its pumps and pauses.
inline GenerationResult GenerateNumbers(Roster& rows, const GenerationOptions& options,
                                        const std::vector<std::string>& exclusions, RandomSource& random)
{
    // Both targeted options together are refused before any slot is cleared.
    if (options.sureFifthPrize && options.statueGroups)
        return {GenerationOutcome::Refused, 0};
    // Every slot is cleared first, because later steps fill only empty slots or build on what a
    // slot already holds.
    for (pykora::RosterRow& row : rows) {
        for (std::string& slot : row.orbs)
            slot.clear();
    }
    const bool targeted = options.sureFifthPrize || options.statueGroups;
    std::int32_t checked = 0;
    for (const pykora::RosterRow& row : rows)
        checked += targeted && row.checked ? 1 : 0;

    // Slot k of each checked row takes the first entry ending in digit k, so a checked row covers
    // all ten last digits while the list lasts; once one runs out, the slot stays "".
    auto placeFifthPrizes = [&](std::vector<std::string>& list) {
        for (pykora::RosterRow& row : rows) {
            if (!row.checked)
                continue;
            for (int k = 0; k < kSlotCount; ++k)
                row.orbs[static_cast<std::size_t>(k)] =
                    detail::TakeEndingIn(list, static_cast<char>('0' + k));
        }
    };

    const bool aiming = options.spreadTwoDigitEndings || options.spreadThreeDigitEndings;
    if (aiming) {
        std::vector<std::string> list =
            plain::BuildAimList(static_cast<std::int32_t>(rows.size()), checked, options, random);
        if (options.sureFifthPrize)
            placeFifthPrizes(list);
        if (options.statueGroups) {
            for (pykora::RosterRow& row : rows) {
                if (!row.checked)
                    continue;
                std::string chosen;
                // Three groups of three slots, each group with its own last digit. A digit is
                // accepted only while at least three entries still end in it; 99 failed draws
                // abort the whole run, leaving slots partly filled.
                for (std::size_t group = 0; group < 3; ++group) {
                    std::string digit;
                    for (int draw = 0; draw < 99 && digit.empty(); ++draw) {
                        const std::string candidate = detail::DigitNotIn(random, chosen);
                        const auto left =
                            std::count_if(list.begin(), list.end(), [&](const std::string& entry) {
                                return detail::LastDigitOf(entry) == candidate[0];
                            });
                        if (left >= 3)
                            digit = candidate;
                    }
                    if (digit.empty())
                        return {GenerationOutcome::Aborted, 0};
                    chosen += digit;
                    for (std::size_t i = 0; i < 3; ++i)
                        row.orbs[3 * group + i] = detail::TakeEndingIn(list, digit[0]);
                }
            }
            // Runs after every checked row has its groups. Slot 9 takes the first entry whose last
            // digit differs from all three groups, or else the front of the list.
            for (pykora::RosterRow& row : rows) {
                if (!row.checked)
                    continue;
                const std::string groups = {detail::LastDigitOf(row.orbs[0]),
                                            detail::LastDigitOf(row.orbs[3]),
                                            detail::LastDigitOf(row.orbs[6])};
                const auto it = std::find_if(list.begin(), list.end(), [&](const std::string& entry) {
                    return groups.find(detail::LastDigitOf(entry)) == std::string::npos;
                });
                if (it != list.end()) {
                    row.orbs[9] = *it;
                    list.erase(it);
                } else {
                    row.orbs[9] = detail::TakeFront(list);
                }
            }
        }
        // Unchecked rows, or every row when no targeted option is on, fill their empty slots from
        // the front of the list.
        for (pykora::RosterRow& row : rows) {
            if (targeted && row.checked)
                continue;
            for (std::string& slot : row.orbs) {
                if (slot.empty())
                    slot = detail::TakeFront(list);
            }
        }
    }
    if (options.sureFifthPrize && !aiming) {
        // Without aiming, the list is built for the checked rows alone, so three checked rows give
        // exactly 30 seeded digits and no padding.
        std::vector<std::string> list = plain::BuildAimList(checked, checked, options, random);
        placeFifthPrizes(list);
    }
    // Four distinct digits per checked row. Slot s takes digits[s / 3], so slots 0 to 2 share the
    // first digit, 3 to 5 the second, 6 to 8 the third, and slot 9 alone gets the fourth.
    if (options.statueGroups && !aiming) {
        for (pykora::RosterRow& row : rows) {
            if (!row.checked)
                continue;
            std::string digits;
            for (int i = 0; i < 4; ++i)
                digits += detail::DigitNotIn(random, digits);
            for (std::size_t s = 0; s < kSlotCount; ++s)
                row.orbs[s] = std::string(1, digits[s / 3]);
        }
    }
    // Each slot gets a leading digit drawn without replacement from the ten, stopping at the first
    // one the row scan finds nowhere. If all ten are found, the slot keeps its old value.
    if (options.spreadThreeDigitEndings) {
        for (pykora::RosterRow& row : rows) {
            for (std::string& slot : row.orbs) {
                std::vector<std::string> digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
                for (int attempt = 0; attempt < 10; ++attempt) {
                    const std::int32_t k = random.Random(static_cast<std::int32_t>(digits.size()));
                    const std::string candidate = digits[static_cast<std::size_t>(k)] + slot;
                    if (!plain::IsDuplicate(candidate, rows)) {
                        slot = candidate;
                        break;
                    }
                    digits.erase(digits.begin() + k);
                }
            }
        }
    }

    // A candidate is rejected when any enabled filter matches. The duplicate test sees rows as
    // they stand: earlier slots hold finished numbers, later ones still hold their endings.
    auto rejected = [&](const std::string& n) {
        const GenerationOptions& o = options;
        return (o.noTripleRuns && pykora::HasTripleRun(n)) || (o.noDoubleRuns && pykora::HasDoubleRun(n)) ||
               (o.noTripleDigits && pykora::HasTripleDigit(n)) ||
               (o.noFewDigitKinds && pykora::HasFewDigitKinds(n)) ||
               (o.noFourSteps && pykora::HasFourStep(n)) || (o.noLeadingZero && pykora::HasLeadingZero(n)) ||
               (o.noLeadingZeroRun && pykora::HasLeadingZeroRun(n)) ||
               (o.noExcludedNumbers && plain::IsExcludedNumber(n, exclusions)) ||
               (o.noDuplicates && plain::IsDuplicate(n, rows));
    };
    std::int64_t regenerations = 0;
    for (pykora::RosterRow& row : rows) {
        for (std::string& slot : row.orbs) {
            std::string candidate;
            // Draws 5 minus the ending's length leading digits, so an ending "37" gets three. Each
            // rejected draw counts as a regeneration, and after 1000 tries the last draw is kept
            // even if it was rejected.
            for (int attempt = 1; attempt <= 1000; ++attempt) {
                candidate = random.RandomDigits(5 - static_cast<std::int32_t>(slot.size())) + slot;
                if (!rejected(candidate))
                    break;
                ++regenerations;
            }
            slot = candidate;
        }
    }
    return {GenerationOutcome::Completed, regenerations};
}

} // namespace plain
