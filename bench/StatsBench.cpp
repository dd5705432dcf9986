// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomSource.h"
#include "Roster.h"
#include "Stats.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The largest roster the program holds: 100 characters, 1000 random numbers.
pykora::Roster FullRandomRoster()
{
    pykora::RandomSource random(7);
    pykora::Roster rows(pykora::kMaxCharacters);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].name = "Character" + std::to_string(r);
        for (std::string& slot : rows[r].orbs)
            slot = random.RandomDigits(5);
    }
    return rows;
}

// What opening the statistics dialog computes.
void BM_ComputeRosterStats(benchmark::State& state)
{
    const pykora::Roster rows = FullRandomRoster();
    for (auto _ : state)
        benchmark::DoNotOptimize(pykora::ComputeRosterStats(rows));
}
BENCHMARK(BM_ComputeRosterStats);

// The text report, names decoded from the code page.
void BM_FormatStatsReport(benchmark::State& state)
{
    const pykora::Roster rows = FullRandomRoster();
    const pykora::RosterStats stats = pykora::ComputeRosterStats(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(pykora::FormatStatsReport(stats, rows));
}
BENCHMARK(BM_FormatStatsReport);

} // namespace
