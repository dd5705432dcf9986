// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The small pictures of the buttons, drawn at run time. A disabled button greys its
// picture through the icon's disabled mode.
namespace pykora::icons {

// The program's own icon in every rendered size, for its windows.
QIcon ApplicationIcon();

QIcon OpenSheet();
QIcon Floppy();
QIcon Magnifier();
QIcon PointingHand();
QIcon Tools();
QIcon BlankSheet();
QIcon WindowPencil();
QIcon BarChart();

}  // namespace pykora::icons
