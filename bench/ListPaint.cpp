// SPDX-License-Identifier: GPL-3.0-or-later
// What painting the character list costs once a prize check has coloured it: a full roster
// of 100 characters, every cell of the list asked for its text and colours as a repaint
// asks, and the list's whole viewport drawn offscreen.
#include "document/RosterDocument.h"
#include "document/RosterModel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A checked roster of 100 characters whose numbers win every rank somewhere.
class CheckedRoster {
public:
    CheckedRoster()
    {
        const QString roster = dir_.filePath(QStringLiteral("roster.txt"));
        {
            std::ofstream out(roster.toStdString(), std::ios::binary);
            for (int i = 0; i < 100; ++i) {
                out << "\x83\x4c\x83\x83\x83\x89" << i;
                for (int s = 0; s < 10; ++s) {
                    char number[6];
                    std::snprintf(number, sizeof number, "%05d", (i * 7919 + s * 104729) % 100000);
                    out << '\t' << number;
                }
                out << "\r\n";
            }
        }
        document_.Open(roster, true);
        // One ending of each length: every rank wins a share of the slots.
        document_.CheckPrizes({"12345", "2345", "345", "45", "5"});
    }

    pykora::RosterDocument& Document() { return document_; }

private:
    QTemporaryDir dir_;
    pykora::RosterDocument document_;
};

// Asks every cell of the checked roster for the roles given, as the view does in a repaint.
void AskEveryCell(benchmark::State& state, std::initializer_list<int> roles)
{
    CheckedRoster roster;
    pykora::RosterModel model(roster.Document());
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex cell = model.index(r, c);
                for (const int role : roles)
                    benchmark::DoNotOptimize(cell.data(role));
            }
        }
    }
    state.counters["cells"] = rows * columns;
}

void ListCellRoles(benchmark::State& state)
{
    AskEveryCell(state, {Qt::DisplayRole, Qt::BackgroundRole, Qt::ForegroundRole});
}

// The two colour roles alone: what the check table costs a repaint.
void ListCellColours(benchmark::State& state)
{
    AskEveryCell(state, {Qt::BackgroundRole, Qt::ForegroundRole});
}

void ListViewportPaint(benchmark::State& state)
{
    CheckedRoster roster;
    pykora::RosterModel model(roster.Document());
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setModel(&model);
    // Tall enough that every row is drawn.
    view.resize(800, 2200);
    view.show();
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.viewport()->render(&painter);
    }
}

} // namespace

BENCHMARK(ListCellRoles)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListCellColours)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListViewportPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
