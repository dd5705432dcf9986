// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomSource.h"
#include "Roster.h"
#include "TinyDim.h"

#include <benchmark/benchmark.h>

#include <filesystem>

// Drawing the digits of a full roster: 100 characters, ten five-digit numbers each.
static void BM_RandomDigitsFullRoster(benchmark::State& state)
{
    pykora::RandomSource random(12345);
    for (auto _ : state) {
        // One iteration draws 1000 five-digit numbers, as many as a full roster holds: 100
        // characters times ten.
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(random.RandomDigits(5));
    }
}
BENCHMARK(BM_RandomDigitsFullRoster);

// Writing and reading back a full roster file.
static void BM_RosterSaveLoad(benchmark::State& state)
{
    // The roster is filled once, outside the timed loop, so that only saving and loading are
    // measured.
    pykora::Roster roster;
    pykora::RandomSource random(1);
    for (int r = 0; r < pykora::kMaxCharacters; ++r) {
        pykora::RosterRow row;
        row.name = "Character" + std::to_string(r);
        for (auto& slot : row.orbs)
            slot = random.RandomDigits(5);
        roster.push_back(row);
    }
    const auto path = std::filesystem::temp_directory_path() / "pykora_bench_roster.txt";
    pykora::_TinyDim dim;
    for (auto _ : state) {
        pykora::SaveRoster(path, dim, roster);
        // A new roster each iteration, so it starts empty and its size reflects this load only.
        pykora::Roster loaded;
        pykora::LoadRoster(path, dim, loaded);
        benchmark::DoNotOptimize(loaded.size());
    }
    // The file stays between iterations and is removed only once timing is done.
    std::filesystem::remove(path);
}
BENCHMARK(BM_RosterSaveLoad);
