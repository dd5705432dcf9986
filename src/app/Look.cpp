#include "Look.h"

#include <QWidget>

namespace pykora {

QFont PixelFont(const QString& family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    // Only a bold font names its weight; the others take it from the family.
    if (bold)
        font.setBold(true);
    return font;
}

void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace pykora
