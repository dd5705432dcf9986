// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of the undo history. The heap in use (glibc's own count) is compared before and
// after the steps; the roster itself is there before.
//   - generation runs over a roster of 100 characters, each run one step: short names, and
//     names of 40,000 bytes (a generation changes only numbers, so the names are the same in
//     every step);
//   - the same roster file of one 20 MB name opened again and again, each open one step.
#include "Generation.h"
#include "document/RosterDocument.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::size_t HeapInUse()
{
#ifdef __GLIBC__
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

void Report(benchmark::State& state, double grown, int steps)
{
    state.counters["history_MB"] = grown / (1024.0 * 1024.0);
    state.counters["bytes_per_step"] = grown / steps;
}

// Generation runs (range 0) over 100 characters whose names are range 1 bytes long.
void UndoHistoryOfGenerationRuns(benchmark::State& state)
{
    const int runs = static_cast<int>(state.range(0));
    const auto nameLength = static_cast<std::size_t>(state.range(1));
    QTemporaryDir dir;
    const QString roster = dir.filePath(QStringLiteral("roster.txt"));
    {
        std::ofstream out(roster.toStdString(), std::ios::binary);
        std::string name = "\x83\x4c\x83\x83\x83\x89";
        name.resize(std::max(name.size(), nameLength), 'n');
        for (int i = 0; i < 100; ++i)
            out << name << i << "\t\t\t\t\t\t\t\t\t\t\r\n";
    }
    pykora::GenerationOptions options;
    options.noDuplicates = true;
    options.spreadTwoDigitEndings = true;

    double grown = 0;
    for (auto _ : state) {
        pykora::RosterDocument document;
        document.Random().Seed(1);
        document.Open(roster, true);
        const std::size_t before = HeapInUse();
        for (int i = 0; i < runs; ++i)
            document.Generate(options, {});
        grown = static_cast<double>(HeapInUse()) - static_cast<double>(before);
        benchmark::DoNotOptimize(document.UndoCount());
    }
    Report(state, grown, runs);
}

// A roster file of one name of 20 MB, opened range 0 times.
void UndoHistoryOfOpens(benchmark::State& state)
{
    const int opens = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString roster = dir.filePath(QStringLiteral("roster.txt"));
    {
        std::ofstream out(roster.toStdString(), std::ios::binary);
        out << std::string(20u << 20, 'n') << "\t12345\r\n";
    }
    double grown = 0;
    for (auto _ : state) {
        pykora::RosterDocument document;
        const std::size_t before = HeapInUse();
        for (int i = 0; i < opens; ++i)
            document.Open(roster, true);
        grown = static_cast<double>(HeapInUse()) - static_cast<double>(before);
        benchmark::DoNotOptimize(document.UndoCount());
    }
    Report(state, grown, opens);
}

} // namespace

BENCHMARK(UndoHistoryOfGenerationRuns)
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({100, 40000})
    ->Args({110, 40000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(UndoHistoryOfOpens)->Arg(6)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
