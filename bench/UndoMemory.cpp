// Memory of the undo history: 50 generation runs over a roster of 100 characters, each run
// one step of the history. The heap in use (glibc's own count) is compared before and after
// the runs; the roster itself is there before.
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

void UndoHistoryOfGenerationRuns(benchmark::State& state)
{
    const int runs = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString roster = dir.filePath(QStringLiteral("roster.txt"));
    {
        std::ofstream out(roster.toStdString(), std::ios::binary);
        for (int i = 0; i < 100; ++i)
            out << "\x83\x4c\x83\x83\x83\x89" << i << "\t\t\t\t\t\t\t\t\t\t\r\n";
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
        grown = static_cast<double>(HeapInUse() - before);
        benchmark::DoNotOptimize(document.UndoCount());
    }
    state.counters["history_MB"] = grown / (1024.0 * 1024.0);
    state.counters["bytes_per_run"] = grown / runs;
}

} // namespace

BENCHMARK(UndoHistoryOfGenerationRuns)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
