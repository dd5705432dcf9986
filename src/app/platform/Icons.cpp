// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Icons.h"

#include <QApplication>
#include <QDirIterator>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace pykora::icons {

namespace {

// Every picture is drawn in a 16 x 16 coordinate space, and this is the largest logical size an
// icon ever reports or renders.
constexpr int kSide = 16;

// A picture drawn in 16 x 16 logical pixels for each screen scale it is asked for, when it
// is first asked for: a button shows one made for its screen instead of a blurred
// enlargement, and nothing is drawn for scales no screen has.
class PaintedIcon : public QIconEngine {
public:
    explicit PaintedIcon(std::function<void(QPainter&)> paint) : paint_(std::move(paint)) {}

    // The copy takes both the paint function and the pixmaps already drawn, so a copied icon
    // starts with the same cache.
    QIconEngine* clone() const override { return new PaintedIcon(*this); }
    QString key() const override { return QStringLiteral("pykora-painted"); }

    // boundedTo shrinks each side on its own: 24 x 24 gives 16 x 16, and 12 x 20 gives 12 x 20,
    // though scaledPixmap then draws a 12 x 12 square.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QSize(kSide, kSide).boundedTo(size);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(kSide, kSide)}; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The icon state is ignored, so the On and Off states share one drawing and one cache entry.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // Never larger than the drawing; smaller when less room is asked for.
        const int logical = std::min({kSide, size.width(), size.height()});
        if (logical <= 0 || scale <= 0)
            return {};
        // Example: a 12 x 12 request at scale 1.5 gives logical 12, ratio 1.5 * 12 / 16 = 1.125
        // and side qRound(18) = 18, so the 16-unit drawing fills 18 device pixels.
        const qreal ratio = scale * logical / kSide;
        // The cache key is the mode plus the device-pixel side in hundredths; for the example
        // above that is (mode, 1800).
        const auto key = std::make_pair(static_cast<int>(mode), qRound(scale * logical * 100));
        if (const auto found = drawn_.find(key); found != drawn_.end())
            return found->second;

        const int side = qRound(logical * scale);
        QPixmap pixmap(side, side);
        // Corners the paint function leaves untouched stay see-through.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // With antialiasing off, integer rectangles land on whole pixels. Paint functions that
        // draw curves turn it on for themselves, after their crisp parts.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.scale(ratio, ratio);
        paint_(p);
        p.end();
        // With the ratio set, the 18-pixel image is shown at its 12 logical pixels instead of 18.
        pixmap.setDevicePixelRatio(scale);
        // A disabled or selected button shows the picture as the style shows it.
        if (mode != QIcon::Normal && QApplication::style()) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            // The ratio is set again on the styled copy so that it keeps the same logical size as
            // the plain one.
            pixmap.setDevicePixelRatio(scale);
        }
        // The pixmap is stored under its key, and a copy is returned.
        return drawn_[key] = pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Without a paint device the picture is drawn at scale 1.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap picture = scaledPixmap(rect.size(), mode, state, scale);
        const QSize shown = picture.deviceIndependentSize().toSize();
        // A picture smaller than the rect is centred in it: a 24 x 24 rect holding a 16 x 16
        // picture puts it at an offset of (4, 4).
        painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                          (rect.height() - shown.height()) / 2),
                                  shown),
                            picture);
    }

private:
    std::function<void(QPainter&)> paint_;
    // Drawn pixmaps are kept for the life of the engine, one per mode and device size.
    std::map<std::pair<int, int>, QPixmap> drawn_;
};

QIcon Draw(std::function<void(QPainter&)> paint)
{
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new PaintedIcon(std::move(paint)));
}

// Draws a white page whose top-right corner is folded by 4 units. Sheet(p, 2, 1, 9, 12) spans x 2
// to 11 and y 1 to 13, with the fold running from (7, 1) to (11, 5).
void Sheet(QPainter& p, int x, int y, int w, int h)
{
    QPolygon outline;
    outline << QPoint(x, y) << QPoint(x + w - 4, y) << QPoint(x + w, y + 4)
            << QPoint(x + w, y + h) << QPoint(x, y + h);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawPolygon(outline);
    p.drawLine(x + w - 4, y, x + w - 4, y + 4);
    p.drawLine(x + w - 4, y + 4, x + w, y + 4);
}

}  // namespace

QIcon ApplicationIcon()
{
    QIcon icon;
    // Every file under the :/appicon resource folder, subfolders included, is added, and QIcon
    // picks among them by size. If the folder is empty, the icon is null.
    QDirIterator pictures(QStringLiteral(":/appicon"), QDir::Files, QDirIterator::Subdirectories);
    while (pictures.hasNext())
        icon.addFile(pictures.next());
    return icon;
}

QIcon OpenSheet()
{
    return Draw([](QPainter& p) {
        Sheet(p, 2, 1, 9, 12);
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(255, 204, 64));
        QPolygon folder;
        folder << QPoint(0, 7) << QPoint(11, 7) << QPoint(15, 14) << QPoint(3, 14);
        p.drawPolygon(folder);
    });
}

QIcon Floppy()
{
    return Draw([](QPainter& p) {
        p.setPen(QColor(0, 0, 96));
        p.setBrush(QColor(48, 64, 160));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(4, 9, 7, 5);
    });
}

QIcon Magnifier()
{
    return Draw([](QPainter& p) {
        Sheet(p, 1, 0, 10, 13);
        // Antialiasing is turned on only after the sheet, so the page edges stay crisp while the
        // lens and handle are smooth.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(32, 32, 32), 1.5));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(9, 9), 3.5, 3.5);
        p.setPen(QPen(QColor(96, 48, 0), 2.5));
        p.drawLine(QPointF(11.5, 11.5), QPointF(15, 15));
    });
}

QIcon PointingHand()
{
    return Draw([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(96, 64, 32), 1));
        p.setBrush(QColor(255, 220, 180));
        p.drawRoundedRect(QRectF(1.5, 6.5, 8, 8), 2, 2);
        p.drawRoundedRect(QRectF(6.5, 6.5, 9, 3), 1.5, 1.5);
    });
}

QIcon Tools()
{
    return Draw([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(96, 96, 96), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 13), QPointF(12, 4));
        p.setPen(QPen(QColor(160, 80, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.setPen(QPen(QColor(64, 64, 64), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12.5, 3.5), 2.5, 2.5);
    });
}

QIcon BlankSheet()
{
    return Draw([](QPainter& p) { Sheet(p, 2, 0, 11, 15); });
}

QIcon WindowPencil()
{
    return Draw([](QPainter& p) {
        p.setPen(QColor(0, 0, 96));
        p.setBrush(Qt::white);
        p.drawRect(0, 2, 12, 11);
        p.setBrush(QColor(0, 0, 160));
        p.drawRect(0, 2, 12, 3);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(200, 150, 0), 2.5));
        p.drawLine(QPointF(7, 14), QPointF(15, 6));
    });
}

QIcon BarChart()
{
    return Draw([](QPainter& p) {
        p.setPen(QColor(64, 64, 64));
        p.drawLine(1, 0, 1, 14);
        p.drawLine(1, 14, 15, 14);
        p.setPen(QColor(0, 96, 0));
        p.setBrush(QColor(0, 200, 0));
        p.drawRect(3, 8, 2, 5);
        p.drawRect(7, 3, 2, 10);
        p.drawRect(11, 6, 2, 7);
        // A hole: the empty place marked in red, as the statistics chart does.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        // A 2 x 2 red square in the bottom-right corner, past the last bar.
        p.drawRect(14, 12, 2, 2);
    });
}

}  // namespace pykora::icons
