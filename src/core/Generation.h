// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Filters.h"
#include "RandomSource.h"
#include "Roster.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pykora {

// What one run is asked to do. The window fills it from its option check boxes (each flag
// names its box), the command line from its options; the defaults are the window's initial
// states.
struct GenerationOptions {
    // Targeted stages: endings placed before completion.
    // CbAim4: every number a different two-digit ending, as far as the characters allow.
    bool spreadTwoDigitEndings = false;
    // CbAim3: the same, then a third digit in front so that the three-digit endings differ too.
    bool spreadThreeDigitEndings = false;
    // CbHit5: each checked character's numbers end in 0 to 9, so one of them wins a 5th prize.
    bool sureFifthPrize = false;
    // CbHitZou: each checked character gets three groups of three numbers sharing a last digit.
    bool statueGroups = false;

    // Filters completion applies to each candidate, in this order; a rejected one is drawn again.
    bool noTripleRuns = false;      // CbNo3: HasTripleRun
    bool noDoubleRuns = false;      // CbNo2: HasDoubleRun
    bool noTripleDigits = false;    // CbNo3No: HasTripleDigit
    bool noFewDigitKinds = false;   // CbNo4Up: HasFewDigitKinds
    bool noFourSteps = false;       // CbNo4Ren: HasFourStep
    bool noLeadingZero = false;     // CbNoFastZero: HasLeadingZero
    bool noLeadingZeroRun = false;  // CbNoZeroRen: HasLeadingZeroRun
    bool noExcludedNumbers = false; // CbOldPom: IsExcludedNumber, the exclusion list in force
    bool noDuplicates = true;       // CbNoDupe: IsDuplicate, a number already in the list
};

// A sure 5th prize and statue groups together: generation refuses to run.
bool HasTargetConflict(const GenerationOptions& options);

// The number of characters the targeted stages serve: the checked rows, counted only while
// a sure 5th prize or statue groups are asked for.
std::int32_t CountChecked(const Roster& rows, const GenerationOptions& options);

inline constexpr int kStagePauseMilliseconds = 500;
inline constexpr int kAttemptsPerSlot = 1000;

// The shuffled list of two-digit endings that spreads the 4th-prize endings over the
// numbers of `characters` characters: ten entries per character. With fewer than ten
// characters the `checked` characters seed it (ten endings with the last digits 0 to 9 each
// for a sure 5th prize, three with three different last digits each for statue groups).
std::vector<std::string> BuildAimList(std::int32_t characters, std::int32_t checked,
                                      const GenerationOptions& options, RandomSource& random);

// Where the run lets the window take a breath.
struct GenerationHooks {
    std::function<void()> pump;     // let waiting window messages (repaints) run
    std::function<void(int)> pause; // a pause of that many ms that keeps painting
    // The pump after a single slot changed, so that the window need repaint only that
    // cell; the plain pump stands in when it is not set.
    std::function<void(std::size_t row, std::size_t slot)> pumpSlot;
};

enum class GenerationOutcome {
    Completed, // every slot holds five digits
    Aborted,   // the statue placement found no group digit; the run stopped at once
    Refused,   // a sure 5th prize and statue groups were both asked for; nothing was touched
};

struct GenerationResult {
    GenerationOutcome outcome = GenerationOutcome::Completed;
    // Candidates the filters rejected during completion.
    std::int64_t regenerations = 0;
};

// One run of the number button after its guard: empties every slot, places the endings of
// the targeted stages, then completes every slot with random leading digits, redrawing a
// candidate that a checked filter rejects (at most kAttemptsPerSlot candidates per slot).
// Every draw comes from `random` in a fixed order, so a seed always gives the same numbers.
GenerationResult GenerateNumbers(Roster& rows, const GenerationOptions& options,
                                 const ExclusionIndex& exclusions, RandomSource& random,
                                 const GenerationHooks& hooks = {});

} // namespace pykora
