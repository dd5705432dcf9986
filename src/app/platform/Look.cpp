// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Look.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

namespace {

double Luminance(const QColor& colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// Enough for the bold captions and the list's large digits.
constexpr double kReadableContrast = 3.0;

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ContrastingText(const QColor& background)
{
    return ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

QColor ReadableOn(const QColor& text, const QColor& background)
{
    if (ContrastRatio(text, background) >= kReadableContrast)
        return text;
    // Towards white on a dark background, towards black on a light one.
    const QColor target = ContrastingText(background);
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(float(text.redF() + (target.redF() - text.redF()) * t),
                                              float(text.greenF() + (target.greenF() - text.greenF()) * t),
                                              float(text.blueF() + (target.blueF() - text.blueF()) * t));
        if (ContrastRatio(mixed, background) >= kReadableContrast)
            return mixed;
    }
    return target;
}

void ForceBaseColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Text, ContrastingText(colour));
    widget->setPalette(palette);
}

void PaletteBaseColour(QWidget* widget)
{
    const QPalette system = QApplication::palette(widget);
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::Base, QPalette::Text})
            palette.setColor(group, role, system.color(group, role));
    widget->setPalette(palette);
}

void SetTextColour(QWidget* widget, const QColor& colour)
{
    SetPaletteColour(widget, QPalette::WindowText,
                     ReadableOn(colour, widget->palette().color(QPalette::Window)));
}

namespace {

QScreen* ScreenOf(const QWidget* window)
{
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

} // namespace

QMargins FrameMargins(const QWidget* window)
{
    const auto of = [](const QWidget* w) {
        const QRect frame = w->frameGeometry();
        const QRect client = w->geometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    };
    const QMargins own = of(window);
    if (!own.isNull() || !window->parentWidget())
        return own;
    return of(window->parentWidget()->window());
}

namespace {

// The frame as room is kept for it. The window system's frame is whole device pixels; at a
// scale such as 1.25 or 1.5 Qt rounds each side to logical pixels, and the frame can be up to
// a device pixel wider on each side than it says.
QMargins RoomMargins(const QWidget* window)
{
    QMargins margins = FrameMargins(window);
    const qreal ratio = window->devicePixelRatioF();
    if (!margins.isNull() && ratio != std::floor(ratio))
        margins += QMargins(1, 1, 1, 1);
    return margins;
}

} // namespace

QSize RoomFor(const QWidget* window)
{
    QScreen* screen = ScreenOf(window);
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect area = screen->availableGeometry();
    const QMargins margins = RoomMargins(window);
    return QSize(area.width() - margins.left() - margins.right(), area.height() - margins.top() - margins.bottom());
}

namespace {

// Moves the window's frame to the point. A window the window system has not framed yet is
// placed by its client area, its frame to come round it.
void MoveFrameTo(QWidget* window, const QPoint& at)
{
    const bool framed = window->frameGeometry() != window->geometry();
    const QMargins margins = FrameMargins(window);
    window->move(framed ? at : at + QPoint(margins.left(), margins.top()));
}

// Shrinks the window to the area, frame included; its frame's size.
QSize FitSize(QWidget* window, const QRect& area, const QMargins& margins)
{
    const QSize most(area.width() - margins.left() - margins.right(), area.height() - margins.top() - margins.bottom());
    const QSize size = window->size().boundedTo(most).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    return size.grownBy(margins);
}

int Within(int start, int length, int areaStart, int areaLength)
{
    // The start edge wins when the length is too much for the area.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

void CentreOnScreen(QWidget* window)
{
    QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(window->pos(), FitSize(window, area, RoomMargins(window)));
    frame.moveCenter(area.center());
    MoveFrameTo(window, QPoint(Within(frame.left(), frame.width(), area.left(), area.width()),
                               Within(frame.top(), frame.height(), area.top(), area.height())));
}

void CentreOver(QWidget* window, const QWidget* over)
{
    QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), FitSize(window, area, RoomMargins(window)));
    frame.moveCenter(over ? over->frameGeometry().center() : area.center());
    MoveFrameTo(window, QPoint(Within(frame.left(), frame.width(), area.left(), area.width()),
                               Within(frame.top(), frame.height(), area.top(), area.height())));
}

void KeepOnScreen(QWidget* window)
{
    QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = FitSize(window, area, RoomMargins(window));
    const bool framed = window->frameGeometry() != window->geometry();
    const QMargins margins = FrameMargins(window);
    const QPoint at = framed ? window->pos() : window->pos() - QPoint(margins.left(), margins.top());
    const QPoint inside(Within(at.x(), frame.width(), area.left(), area.width()),
                        Within(at.y(), frame.height(), area.top(), area.height()));
    if (inside != at)
        MoveFrameTo(window, inside);
}

} // namespace pykora
