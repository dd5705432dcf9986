// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Prize.h"

#include <QColor>

class QLabel;

namespace pykora {

// The colours of the checks, in one place for the list and its legend: a slot shows the
// colour of the prize it won, or after the near-pin check of the prize it only just missed;
// any other cell keeps the list's own near-white. Each comes with the text colour that reads
// on it.
QColor PrizeColour(int rank);
QColor PrizeTextColour(int rank);
QColor HitColour(SlotHit hit);
QColor HitTextColour(SlotHit hit);

// A legend panel in the colour of the rank, with the text colour the list's cells take on it.
void ShowPrizeColour(QLabel* panel, int rank);

} // namespace pykora
