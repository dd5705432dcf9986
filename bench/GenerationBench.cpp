// SPDX-License-Identifier: GPL-3.0-or-later
#include "Filters.h"
#include "Generation.h"
#include "RandomSource.h"
#include "Roster.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using pykora::GenerationOptions;

// Fills every one of the kMaxCharacters rows with a name such as "Character0", so no row is empty.
// RunEngine copies this roster for each run.
pykora::Roster FullRoster()
{
    pykora::Roster rows(pykora::kMaxCharacters);
    for (std::size_t r = 0; r < rows.size(); ++r)
        rows[r].name = "Character" + std::to_string(r);
    return rows;
}

// Gives "000" through "999", all 1000 three-digit strings. The buffer of 4 holds three digits and
// the terminator, and %03d pads, so 7 becomes "007".
std::vector<std::string> AllThreeDigitEndings()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%03d", i);
        lines.emplace_back(text);
    }
    return lines;
}

// One run of the number button over 100 characters, without the stages' pauses.
void RunEngine(benchmark::State& state, const GenerationOptions& options,
               const pykora::ExclusionIndex& exclusions)
{
    const pykora::Roster start = FullRoster();
    std::uint32_t seed = 1;
    std::int64_t regenerations = 0;
    // Each iteration copies the unfilled start roster and seeds a fresh source with the next seed.
    // Runs then begin from the same rows but draw different numbers.
    for (auto _ : state) {
        pykora::Roster rows = start;
        pykora::RandomSource random(seed++);
        regenerations = pykora::GenerateNumbers(rows, options, exclusions, random).regenerations;
        benchmark::DoNotOptimize(rows.data());
    }
    // Only the last iteration's count is reported; earlier ones are overwritten in the loop.
    state.counters["regenerations"] = static_cast<double>(regenerations);
}

} // namespace

static void BM_GenerateNoOption(benchmark::State& state)
{
    GenerationOptions options;
    options.noDuplicates = false;
    RunEngine(state, options, {});
}
BENCHMARK(BM_GenerateNoOption)->Unit(benchmark::kMillisecond);

static void BM_GenerateDigitFiltersAndDuplicates(benchmark::State& state)
{
    GenerationOptions options;
    // Every digit-shape filter is switched on at once, so a candidate can be refused by any of
    // them.
    options.noTripleRuns = options.noDoubleRuns = options.noTripleDigits = options.noFewDigitKinds =
        options.noFourSteps = true;
    options.noLeadingZero = options.noLeadingZeroRun = true;
    options.noDuplicates = true;
    RunEngine(state, options, {});
}
BENCHMARK(BM_GenerateDigitFiltersAndDuplicates)->Unit(benchmark::kMillisecond);

static void BM_GenerateAim3(benchmark::State& state)
{
    GenerationOptions options;
    options.spreadThreeDigitEndings = true;
    RunEngine(state, options, {});
}
BENCHMARK(BM_GenerateAim3)->Unit(benchmark::kMillisecond);

// Every candidate rejected: 1000 candidates for each of the 1000 slots.
static void BM_GenerateAllRejected(benchmark::State& state)
{
    GenerationOptions options;
    options.noExcludedNumbers = true;
    // With every ending listed and noExcludedNumbers set, all candidates match the index.
    RunEngine(state, options, pykora::ExclusionIndex(AllThreeDigitEndings()));
}
BENCHMARK(BM_GenerateAllRejected)->Unit(benchmark::kMillisecond);

// The floor of the case above: drawing the same million candidates and nothing else.
static void BM_DrawOnlyAMillionCandidates(benchmark::State& state)
{
    std::uint32_t seed = 1;
    for (auto _ : state) {
        pykora::RandomSource random(seed++);
        // 1000 × 1000 draws of five digits: the same number of candidates as the all-rejected case
        // draws.
        for (int i = 0; i < 1000 * 1000; ++i)
            benchmark::DoNotOptimize(random.RandomDigits(5));
    }
}
BENCHMARK(BM_DrawOnlyAMillionCandidates)->Unit(benchmark::kMillisecond);

// Applying a long exclusion list: the index over 100,000 entries.
static void BM_ExclusionIndex100k(benchmark::State& state)
{
    pykora::RandomSource random(9);
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i)
        lines.push_back(random.RandomDigits(3 + random.Random(3)));
    // The index is built inside the timed loop, so construction is what is measured. The single
    // lookup keeps the index in use.
    for (auto _ : state) {
        pykora::ExclusionIndex index(lines);
        benchmark::DoNotOptimize(index.IsExcludedNumber("12345"));
    }
}
BENCHMARK(BM_ExclusionIndex100k)->Unit(benchmark::kMillisecond);
