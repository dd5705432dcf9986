// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QSize>
#include <QString>

class QWidget;

// Fonts and colours the forms share.
namespace pykora {

// The faces the forms were laid out with: proportional for captions, fixed for numbers.
inline QString ProportionalFace()
{
    return QStringLiteral("ＭＳ Ｐゴシック");
}
inline QString FixedFace()
{
    return QStringLiteral("ＭＳ ゴシック");
}

// Sized in pixels, so that the text keeps to the controls whatever the screen's resolution.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false);

// Sets one colour of the widget's own palette, in every colour group.
void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// Black or white, whichever reads better on the background.
QColor ContrastingText(const QColor& background);
// The contrast ratio of two colours (1 to 21), from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// The colour itself when it reads on the background, else the nearest lighter or darker
// shade of it that does, so a forced text colour keeps its meaning on a dark palette too.
QColor ReadableOn(const QColor& text, const QColor& background);

// A forced background with the text colour that reads on it.
void ForceBaseColour(QWidget* widget, const QColor& colour);
// The edit's background and text as the palette gives them.
void PaletteBaseColour(QWidget* widget);
// A forced caption colour, made readable on the widget's background.
void SetTextColour(QWidget* widget, const QColor& colour);

// The room the window system's frame takes round a window's client area. Before the window
// system has framed a window its frame is taken to be as wide as its parent's.
QMargins FrameMargins(const QWidget* window);
// The largest client area whose frame fits the free area of the window's screen.
QSize RoomFor(const QWidget* window);

// Moves a window so that its frame is centred on its screen's free area, made no larger
// than the area first (see KeepOnScreen).
void CentreOnScreen(QWidget* window);

// Moves a window so that its frame is centred over another window's (over the screen's free
// area without one), made no larger than the area and kept inside it.
void CentreOver(QWidget* window, const QWidget* over);

// Keeps a window within its screen's free area: no larger than the area (but never smaller
// than its minimum size), and moved so that its frame lies inside it, the title bar first
// when it cannot all fit. Before the window system has framed a window its frame is taken
// to be as wide as its parent's.
void KeepOnScreen(QWidget* window);

} // namespace pykora
