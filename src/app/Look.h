#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// Fonts and colours the forms share.
namespace pykora {

// The faces the forms were laid out with: proportional for captions, fixed for numbers.
inline QString ProportionalFace() { return QStringLiteral("ＭＳ Ｐゴシック"); }
inline QString FixedFace() { return QStringLiteral("ＭＳ ゴシック"); }

// Sized in pixels, so that the text keeps to the controls whatever the screen's resolution.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false);

// Sets one colour of the widget's own palette, in every colour group.
void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
inline void SetBaseColour(QWidget* widget, const QColor& colour)
{
    SetPaletteColour(widget, QPalette::Base, colour);
}
inline void SetTextColour(QWidget* widget, const QColor& colour)
{
    SetPaletteColour(widget, QPalette::WindowText, colour);
}

}  // namespace pykora
