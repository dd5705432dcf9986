#include "document/PrizeColours.h"

#include "platform/Look.h"

#include <QLabel>

namespace pykora {

QColor PrizeColour(int rank)
{
    switch (rank) {
    case 1: return QColor(255, 0, 0);
    case 2: return QColor(255, 0, 255);
    case 3: return QColor(255, 255, 0);
    case 4: return QColor(0, 255, 0);
    case 5: return QColor(0, 255, 255);
    default: return QColor(254, 255, 255);
    }
}

QColor HitColour(SlotHit hit)
{
    return PrizeColour(hit.kind == HitKind::None ? 0 : hit.rank);
}

void ShowPrizeColour(QLabel* panel, int rank)
{
    // A style sheet keeps its colours whatever palette the desktop hands the window later.
    const QColor face = PrizeColour(rank);
    panel->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                             .arg(face.name(), ContrastingText(face).name()));
}

}  // namespace pykora
