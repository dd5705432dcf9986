// SPDX-License-Identifier: GPL-3.0-or-later
#include "Generation.h"

#include <algorithm>
#include <array>
#include <optional>

namespace pykora {

namespace {

// How many times BuildAimList draws an ending for one seed while looking for one not yet in the
// pool; after the last try, the drawn ending is kept even if it repeats.
constexpr int kAimTries = 100;
// How many draws PlaceStatues makes per group to find a last digit with at least three list
// entries left before it gives up.
constexpr int kStatueDraws = 99;

char DigitChar(int digit)
{
    // Takes a digit from 0 to 9, e.g. 7 gives '7'.
    return static_cast<char>('0' + digit);
}

// One random decimal digit, as RandomDigits(1) draws it.
int DrawDigit(RandomSource& random)
{
    return random.Random(10);
}

// A digit that differs from every one in `taken`; draws again until it does.
int DrawDigitNotIn(RandomSource& random, const std::vector<int>& taken)
{
    // Every caller passes at most three taken digits, so each draw hits with at least seven
    // chances in ten; with all ten taken the loop would not end.
    for (;;) {
        const int digit = DrawDigit(random);
        if (std::find(taken.begin(), taken.end(), digit) == taken.end())
            return digit;
    }
}

// The aim list while a stage takes entries from it. Taken entries are only marked, so that
// taking from the front of a long list stays cheap; list order is kept.
class AimList {
public:
    explicit AimList(std::vector<std::string> entries) : entries_(std::move(entries))
    {
        // taken_ runs parallel to entries_, and left_ counts entries per last digit, so
        // CountEndingIn answers without a scan.
        taken_.assign(entries_.size(), false);
        for (const std::string& entry : entries_)
            ++Left(LastDigit(entry));
    }

    int CountEndingIn(int digit) const { return left_[static_cast<std::size_t>(digit)]; }

    std::optional<std::string> TakeFirst()
    {
        // Every entry before head_ is taken, so the other lookups also start their scans at head_.
        while (head_ < entries_.size() && taken_[head_])
            ++head_;
        if (head_ == entries_.size())
            return std::nullopt;
        return Take(head_);
    }

    std::optional<std::string> TakeFirstEndingIn(int digit)
    {
        // The count lets a digit with nothing left return at once instead of scanning to the end.
        if (CountEndingIn(digit) == 0)
            return std::nullopt;
        for (std::size_t i = head_; i < entries_.size(); ++i) {
            if (!taken_[i] && LastDigit(entries_[i]) == digit)
                return Take(i);
        }
        return std::nullopt;
    }

    std::optional<std::string> TakeFirstNotEndingIn(const std::vector<int>& digits)
    {
        for (std::size_t i = head_; i < entries_.size(); ++i) {
            if (!taken_[i] && std::find(digits.begin(), digits.end(), LastDigit(entries_[i])) == digits.end())
                return Take(i);
        }
        return std::nullopt;
    }

private:
    // The last digit of an entry is its second character.
    static int LastDigit(const std::string& entry)
    {
        // BuildAimList gives two-digit entries, so "07" counts as ending in 7; any other entry
        // counts under 10, which the digit lookups never ask for, though TakeFirstNotEndingIn may
        // hand it out.
        if (entry.size() < 2 || entry[1] < '0' || entry[1] > '9')
            return 10;
        return entry[1] - '0';
    }

    // Digits index the counts as 0 to 10 (10: no digit).
    int& Left(int digit) { return left_[static_cast<std::size_t>(digit)]; }

    std::string Take(std::size_t i)
    {
        taken_[i] = true;
        --Left(LastDigit(entries_[i]));
        // The entry is moved out; its taken_ mark keeps every later scan from reading what is
        // left.
        return std::move(entries_[i]);
    }

    std::vector<std::string> entries_;
    std::vector<bool> taken_;
    std::size_t head_ = 0;
    std::array<int, 11> left_{}; // entries not taken, per last digit (10: none)
};

// One generation over the caller's rows. It holds references only, so it lives no longer than the
// GenerateNumbers call.
class Run {
public:
    Run(Roster& rows, const GenerationOptions& options, const ExclusionIndex& exclusions,
        RandomSource& random, const GenerationHooks& hooks)
        : rows_(rows), options_(options), exclusions_(exclusions), random_(random), hooks_(hooks)
    {
    }

    GenerationResult Execute()
    {
        GenerationResult result;
        Pump();
        for (RosterRow& row : rows_) {
            for (std::string& slot : row.orbs)
                slot.clear();
        }
        Pump();
        // The index is built after the clearing, so it mirrors only texts written through Put.
        // With every row holding empty slots, the duplicate test at first compares against row 0
        // alone.
        duplicates_.emplace(rows_);

        const std::int32_t checked = CountChecked(rows_, options_);
        // With either spread option set, AimStage does the fifth-prize and statue placements
        // itself, so the separate stages below are skipped.
        const bool aiming = options_.spreadTwoDigitEndings || options_.spreadThreeDigitEndings;
        // An abort skips completion: regenerations stays 0, and the slots keep whatever the
        // placements wrote, with the rest empty.
        if (aiming && !AimStage(checked)) {
            result.outcome = GenerationOutcome::Aborted;
            return result;
        }
        if (options_.sureFifthPrize && !aiming)
            FifthPrizeStage(checked);
        if (options_.statueGroups && !aiming)
            StatueStage();
        // Runs on the two-digit endings the aim stage placed.
        if (options_.spreadThreeDigitEndings)
            ThirdDigitStage();

        result.regenerations = Complete();
        return result;
    }

private:
    void Pump()
    {
        if (hooks_.pump)
            hooks_.pump();
    }

    void PumpSlot(std::size_t row, std::size_t slot)
    {
        if (hooks_.pumpSlot)
            hooks_.pumpSlot(row, slot);
        else
            Pump();
    }

    // The endings a stage placed stay on show for a moment.
    void PumpAndPause()
    {
        Pump();
        if (hooks_.pause)
            hooks_.pause(kStagePauseMilliseconds);
    }

    bool Served(const RosterRow& row) const
    {
        // A served row is a checked one, and only while sureFifthPrize or statueGroups is set.
        return (options_.sureFifthPrize || options_.statueGroups) && row.checked;
    }

    // Every slot written after the slots were emptied goes through the duplicate index.
    void Put(std::size_t row, std::size_t slot, std::string text)
    {
        duplicates_->Set(rows_, row, slot, std::move(text));
    }

    // Each checked character gets, in slot k, the first entry that ends in k (nothing when
    // none is left).
    void PlaceFifthPrizes(AimList& list)
    {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (!rows_[r].checked)
                continue;
            // Slot k gets an entry ending in k, e.g. "37" in slot 7. Whatever leading digits
            // Complete adds, the row's numbers then end in 0, 1, 2 and so on, one per slot.
            for (int k = 0; k < kSlotCount; ++k) {
                if (std::optional<std::string> entry = list.TakeFirstEndingIn(k))
                    Put(r, static_cast<std::size_t>(k), std::move(*entry));
            }
        }
    }

    // Three groups of three entries sharing a last digit per checked character, then a tenth
    // entry with another last digit. False when a group finds no digit.
    bool PlaceStatues(AimList& list)
    {
        std::vector<std::vector<int>> groupDigits(rows_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (!rows_[r].checked)
                continue;
            std::vector<int>& chosen = groupDigits[r];
            for (int group = 0; group < 3; ++group) {
                std::optional<int> digit;
                // Each draw leaves out the digits this row already chose, so its three groups get
                // different last digits.
                for (int draw = 0; draw < kStatueDraws && !digit; ++draw) {
                    const int candidate = DrawDigitNotIn(random_, chosen);
                    // With three or more left, the three TakeFirstEndingIn calls below always
                    // return an entry.
                    if (list.CountEndingIn(candidate) >= 3)
                        digit = candidate;
                }
                // Rows placed before the failure keep their entries; Execute reports Aborted.
                if (!digit)
                    return false;
                chosen.push_back(*digit);
                for (int i = 0; i < 3; ++i)
                    Put(r, static_cast<std::size_t>(3 * group + i), *list.TakeFirstEndingIn(*digit));
            }
        }
        // The tenth entries come in a second pass, after every checked row has its groups, so the
        // groups get first claim on the list.
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (!rows_[r].checked)
                continue;
            std::optional<std::string> entry = list.TakeFirstNotEndingIn(groupDigits[r]);
            // Falls back to any entry when only the row's group digits remain.
            if (!entry)
                entry = list.TakeFirst();
            if (entry)
                Put(r, 9, std::move(*entry));
        }
        return true;
    }

    bool AimStage(std::int32_t checked)
    {
        // The list covers every row, ten entries each.
        AimList list(BuildAimList(static_cast<std::int32_t>(rows_.size()), checked, options_, random_));
        if (options_.sureFifthPrize) {
            PlaceFifthPrizes(list);
            PumpAndPause();
        }
        if (options_.statueGroups) {
            if (!PlaceStatues(list))
                return false;
            PumpAndPause();
        }
        // Served rows keep what the placements gave them, empty slots included.
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (Served(rows_[r]))
                continue;
            for (std::size_t s = 0; s < kSlotCount; ++s) {
                if (!rows_[r].orbs[s].empty())
                    continue;
                // When the list runs dry, the slot stays empty and Complete draws all five digits.
                if (std::optional<std::string> entry = list.TakeFirst())
                    Put(r, s, std::move(*entry));
            }
        }
        PumpAndPause();
        return true;
    }

    void FifthPrizeStage(std::int32_t checked)
    {
        // Only the checked characters are counted, so rows that are not checked keep empty slots
        // and get five random digits in Complete.
        AimList list(BuildAimList(checked, checked, options_, random_));
        PlaceFifthPrizes(list);
        PumpAndPause();
    }

    void StatueStage()
    {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            if (!rows_[r].checked)
                continue;
            std::vector<int> digits;
            // With the four digits 7, 2, 9, 4, slots 0-2 get "7", slots 3-5 get "2", slots 6-8 get
            // "9" and slot 9 gets "4".
            for (int i = 0; i < 4; ++i)
                digits.push_back(DrawDigitNotIn(random_, digits));
            for (std::size_t s = 0; s < kSlotCount; ++s)
                Put(r, s, std::string(1, DigitChar(digits[s / 3])));
        }
        PumpAndPause();
    }

    // Puts a third digit in front of every ending so that no three-digit ending repeats, as
    // far as the ten digits allow.
    void ThirdDigitStage()
    {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            for (std::size_t s = 0; s < kSlotCount; ++s) {
                // Each slot starts again from all ten digits; a digit whose prefix repeats is
                // removed, so it is not drawn twice.
                std::vector<char> digits{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
                // Each failed attempt removes one digit, so after ten the set is empty and the
                // loop ends before drawing from nothing; the slot then keeps its two-digit ending.
                for (int attempt = 0; attempt < 10; ++attempt) {
                    const std::int32_t k = random_.Random(static_cast<std::int32_t>(digits.size()));
                    // E.g. '5' in front of "07" gives "507".
                    std::string candidate = digits[static_cast<std::size_t>(k)] + rows_[r].orbs[s];
                    if (duplicates_->IsDuplicate(candidate)) {
                        digits.erase(digits.begin() + k);
                        continue;
                    }
                    Put(r, s, std::move(candidate));
                    PumpSlot(r, s);
                    break;
                }
            }
        }
    }

    bool Rejected(std::string_view candidate) const
    {
        const GenerationOptions& o = options_;
        // The tests run in option order and the first one that rejects ends the evaluation. None
        // of them takes the random source, so the sequence of draws does not depend on which
        // filters are on.
        return (o.noTripleRuns && HasTripleRun(candidate)) || (o.noDoubleRuns && HasDoubleRun(candidate)) ||
               (o.noTripleDigits && HasTripleDigit(candidate)) ||
               (o.noFewDigitKinds && HasFewDigitKinds(candidate)) ||
               (o.noFourSteps && HasFourStep(candidate)) || (o.noLeadingZero && HasLeadingZero(candidate)) ||
               (o.noLeadingZeroRun && HasLeadingZeroRun(candidate)) ||
               (o.noExcludedNumbers && exclusions_.IsExcludedNumber(candidate)) ||
               (o.noDuplicates && duplicates_->IsDuplicate(candidate));
    }

    // Row by row from the top, slot by slot from the left, so that the duplicate test sees
    // every number completed before the candidate.
    std::int64_t Complete()
    {
        std::int64_t regenerations = 0;
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            for (std::size_t s = 0; s < kSlotCount; ++s) {
                const std::string& ending = rows_[r].orbs[s];
                // "47" gives lead 3, "507" gives lead 2, and an empty slot gives lead 5; the
                // candidate always has five characters or more.
                const std::size_t lead = ending.size() < 5 ? 5 - ending.size() : 0;
                // The leading digits are drawn into place; the ending stays behind them.
                std::string candidate(lead, '0');
                candidate += ending;
                for (int attempt = 1;; ++attempt) {
                    for (std::size_t i = 0; i < lead; ++i)
                        candidate[i] = DigitChar(random_.Random(10));
                    const bool rejected = Rejected(candidate);
                    // Every rejected candidate counts, including one kept after the last attempt.
                    if (rejected)
                        ++regenerations;
                    // On the last attempt a rejected candidate is written anyway, so every slot is
                    // filled and completion always ends.
                    if (!rejected || attempt == kAttemptsPerSlot)
                        break;
                }
                // The write comes after the tests, so the candidate is never compared with itself,
                // while the next slot's duplicate test sees it.
                Put(r, s, std::move(candidate));
            }
        }
        return regenerations;
    }

    Roster& rows_;
    const GenerationOptions& options_;
    const ExclusionIndex& exclusions_;
    RandomSource& random_;
    const GenerationHooks& hooks_;
    std::optional<DuplicateIndex> duplicates_; // made once the slots are empty
};

} // namespace

bool HasTargetConflict(const GenerationOptions& options)
{
    return options.sureFifthPrize && options.statueGroups;
}

std::int32_t CountChecked(const Roster& rows, const GenerationOptions& options)
{
    // Without either targeted option no row counts as checked, whatever its box says.
    if (!options.sureFifthPrize && !options.statueGroups)
        return 0;
    std::int32_t n = 0;
    for (const RosterRow& row : rows) {
        if (row.checked)
            ++n;
    }
    return n;
}

std::vector<std::string> BuildAimList(std::int32_t characters, std::int32_t checked,
                                      const GenerationOptions& options, RandomSource& random)
{
    // Uses 64 bits, so ten times any character count fits.
    std::int64_t target = 10 * static_cast<std::int64_t>(characters);
    std::int32_t blockCopies = 0;
    // The seeds of the pool: a last digit to complete, or -1 for an ending drawn whole.
    std::vector<int> seeds;
    if (characters >= 10) {
        // From ten characters on, each full block of all 100 endings gives ten of every last
        // digit. E.g. 23 characters give two blocks plus 30 endings drawn whole, 230 entries in
        // all. No seeds are used.
        blockCopies = characters / 10;
        target = 10 * static_cast<std::int64_t>(characters % 10);
    } else {
        if (options.sureFifthPrize) {
            for (std::int32_t c = 0; c < checked; ++c) {
                for (int digit = 0; digit < 10; ++digit)
                    seeds.push_back(digit);
            }
        }
        if (options.statueGroups) {
            for (std::int32_t c = 0; c < checked; ++c) {
                std::vector<int> digits;
                // Three different last digits per checked character, one per statue group.
                for (int i = 0; i < 3; ++i)
                    digits.push_back(DrawDigitNotIn(random, digits));
                seeds.insert(seeds.end(), digits.begin(), digits.end());
            }
        }
    }
    // Pads to ten per character with endings drawn whole. E.g. 4 characters with 2 checked for a
    // sure fifth prize: 20 seeds 0 to 9, then 20 of -1.
    while (static_cast<std::int64_t>(seeds.size()) < target)
        seeds.push_back(-1);

    // Endings are kept as their values 0 to 99 until the list is handed out.
    std::vector<std::uint8_t> pool;
    pool.reserve(seeds.size() + 100 * static_cast<std::size_t>(blockCopies));
    std::array<bool, 100> inPool{};
    for (int seed : seeds) {
        int ending = 0;
        for (int attempt = 0; attempt < kAimTries; ++attempt) {
            if (seed >= 0) {
                ending = DrawDigit(random) * 10 + seed;
            } else {
                // The tens digit is drawn in its own statement so the two draws happen in a fixed
                // order; within a single expression the order of the operands would be
                // unspecified.
                const int tens = DrawDigit(random);
                ending = tens * 10 + DrawDigit(random);
            }
            if (!inPool[static_cast<std::size_t>(ending)])
                break;
        }
        inPool[static_cast<std::size_t>(ending)] = true;
        pool.push_back(static_cast<std::uint8_t>(ending));
    }
    // The blocks are appended without the inPool check, so their endings repeat across blocks and
    // with the drawn ones.
    for (std::int32_t copy = 0; copy < blockCopies; ++copy) {
        for (int ending = 0; ending < 100; ++ending)
            pool.push_back(static_cast<std::uint8_t>(ending));
    }

    std::vector<std::string> result;
    result.reserve(pool.size());
    while (!pool.empty()) {
        // Picks a random remaining value and removes it, so one draw per entry shuffles the whole
        // pool.
        const std::int32_t k = random.Random(static_cast<std::int32_t>(pool.size()));
        const int ending = pool[static_cast<std::size_t>(k)];
        // Always two characters, e.g. 7 becomes "07".
        result.push_back({DigitChar(ending / 10), DigitChar(ending % 10)});
        pool.erase(pool.begin() + k);
    }
    return result;
}

GenerationResult GenerateNumbers(Roster& rows, const GenerationOptions& options,
                                 const ExclusionIndex& exclusions, RandomSource& random,
                                 const GenerationHooks& hooks)
{
    // Returns before Run touches any row.
    if (HasTargetConflict(options))
        return {GenerationOutcome::Refused, 0};
    return Run(rows, options, exclusions, random, hooks).Execute();
}

} // namespace pykora
