// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/PrizeColours.h"

#include "platform/Look.h"

#include <QLabel>

#include <array>

namespace pykora {

namespace {

struct Colours {
    QColor face;
    QColor text;
};

// Indexed by rank, 0 for a cell that won nothing. The text colours are worked out once: the
// list asks for them at every paint of every cell.
const std::array<Colours, 6>& Table()
{
    static const std::array<Colours, 6> table = [] {
        const std::array<QColor, 6> faces{QColor(254, 255, 255), QColor(255, 0, 0), QColor(255, 0, 255),
                                          QColor(255, 255, 0),   QColor(0, 255, 0), QColor(0, 255, 255)};
        std::array<Colours, 6> colours;
        for (std::size_t i = 0; i < faces.size(); ++i)
            colours[i] = {faces[i], ContrastingText(faces[i])};
        return colours;
    }();
    return table;
}

const Colours& Of(int rank)
{
    return Table()[rank >= 1 && rank <= 5 ? static_cast<std::size_t>(rank) : 0];
}

int RankOf(SlotHit hit)
{
    return hit.kind == HitKind::None ? 0 : hit.rank;
}

} // namespace

QColor PrizeColour(int rank)
{
    return Of(rank).face;
}

QColor PrizeTextColour(int rank)
{
    return Of(rank).text;
}

QColor HitColour(SlotHit hit)
{
    return Of(RankOf(hit)).face;
}

QColor HitTextColour(SlotHit hit)
{
    return Of(RankOf(hit)).text;
}

void ShowPrizeColour(QLabel* panel, int rank)
{
    // A style sheet keeps its colours whatever palette the desktop hands the window later.
    panel->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                             .arg(PrizeColour(rank).name(), PrizeTextColour(rank).name()));
}

} // namespace pykora
