#pragma once

#include "Filters.h"
#include "RandomSource.h"
#include "Roster.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pykora {

// The states of the main window's option check boxes that generation reads, one flag per
// box, named after the box. The defaults are the window's initial states.
struct GenerationOptions {
    bool CbNoDupe = true;
    bool CbAim4 = false;
    bool CbHit5 = false;
    bool CbHitZou = false;
    bool CbNo3 = false;
    bool CbNo2 = false;
    bool CbNo3No = false;
    bool CbNo4Up = false;
    bool CbNo4Ren = false;
    bool CbNoFastZero = false;
    bool CbNoZeroRen = false;
    bool CbOldPom = false;
    bool CbAim3 = false;
};

// "５等が欲しい" and the statue option together: generation refuses to run.
bool HasTargetConflict(const GenerationOptions& options);

// The number of characters the targeted stages serve: the checked rows, counted only while
// CbHit5 or CbHitZou is checked.
std::int32_t CountChecked(const Roster& rows, const GenerationOptions& options);

inline constexpr int kStagePauseMilliseconds = 500;
inline constexpr int kAttemptsPerSlot = 1000;

// The shuffled list of two-digit endings that spreads the 4th-prize endings over the
// numbers of `characters` characters: ten entries per character. With fewer than ten
// characters the `checked` characters seed it (ten endings with the last digits 0 to 9 each
// for CbHit5, three with three different last digits each for CbHitZou).
std::vector<std::string> BuildAimList(std::int32_t characters, std::int32_t checked,
                                      const GenerationOptions& options, RandomSource& random);

// Where the run lets the window take a breath.
struct GenerationHooks {
    std::function<void()> pump;     // let waiting window messages (repaints) run
    std::function<void(int)> pause; // a pause of that many ms that keeps painting
    // The pump after a single slot changed, so that the window need repaint only that
    // cell; the plain pump stands in when it is not set.
    std::function<void(std::size_t row, std::size_t slot)> pumpSlot;
    // Answer the duplicate and exclusion tests by scanning the rows and lines as their rules
    // read instead of through the indexes. Slower; it exists to cross-check the indexes.
    bool plainScans = false;
};

enum class GenerationOutcome {
    Completed, // every slot holds five digits
    Aborted,   // the statue placement found no group digit; the run stopped at once
    Refused,   // CbHit5 and CbHitZou were both checked; nothing was touched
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
