// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/StatusLine.h"

#include <QHelpEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace pykora {

namespace {

// The note's distance from the bar's ends, as QStatusBar keeps it.
constexpr int kNoteStart = 6;
constexpr int kNoteEnd = 12;
// Kept between the note and each visible field or size grip that limits its room.
constexpr int kNoteGap = 2;

// Shows the whole text as the tooltip while the shown one is cut; hides any other.
bool ShowWholeWhenCut(QWidget* widget, QEvent* event, const QString& whole, const QString& shown)
{
    // The cast holds because both callers pass only QEvent::ToolTip events, which Qt delivers as
    // QHelpEvent.
    auto* help = static_cast<QHelpEvent*>(event);
    if (shown != whole)
        QToolTip::showText(help->globalPos(), whole, widget);
    else
        QToolTip::hideText();
    // Returning true marks the tooltip event handled, so the base class never shows a tooltip of
    // its own, whether or not the text was cut.
    return true;
}

} // namespace

QSize StatusField::minimumSizeHint() const
{
    // Frame and margin count on both sides; the width of the ellipsis alone is added to them.
    const int frame = 2 * frameWidth() + 2 * margin();
    return QSize(frame + fontMetrics().horizontalAdvance(QStringLiteral("……")), QLabel::minimumSizeHint().height());
}

QString StatusField::ShownText() const
{
    // For example, contents 100 wide, margin 2, indent -1 (clamped to 0): room is 96; a negative
    // room is clamped to 0.
    const int room = contentsRect().width() - 2 * margin() - std::max(0, indent());
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
}

bool StatusField::event(QEvent* event)
{
    // An explicitly set tooltip wins; only a field without one shows its cut text whole.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty())
        return ShowWholeWhenCut(this, event, text(), ShownText());
    return QLabel::event(event);
}

void StatusField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // visualAlignment flips leading and trailing alignment for right-to-left layouts.
    const auto align = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()).toInt());
    style()->drawItemText(&painter, room, align, palette(), isEnabled(), ShownText(), foregroundRole());
}

QRect StatusLine::NoteRect() const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int start = kNoteStart;
    // For a bar 400 wide with no fields showing, the note runs from 6 to 388.
    int end = width() - kNoteEnd;
    // A field the bar did not hide (one it could not see when the note came) keeps its room.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A tooltip is a window of its own.
        if (!child->isVisible() || child->isWindow())
            continue;
        const QRect at = child->geometry();
        // The size grip narrows the note from its trailing end; every other field narrows it from
        // the leading end.
        if (qobject_cast<QSizeGrip*>(child)) {
            if (rtl)
                start = std::max(start, at.right() + 1 + kNoteGap);
            else
                end = std::min(end, at.left() - kNoteGap);
        } else if (rtl) {
            end = std::min(end, at.left() - kNoteGap);
        } else {
            start = std::max(start, at.right() + 1 + kNoteGap);
        }
    }
    // The width is clamped at zero when the fields leave no room.
    return QRect(start, 0, std::max(0, end - start), height());
}

QString StatusLine::ShownNote() const
{
    return fontMetrics().elidedText(currentMessage(), Qt::ElideMiddle, NoteRect().width());
}

bool StatusLine::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !currentMessage().isEmpty() &&
        NoteRect().contains(static_cast<QHelpEvent*>(event)->pos()))
        return ShowWholeWhenCut(this, event, currentMessage(), ShownNote());
    return QStatusBar::event(event);
}

void StatusLine::paintEvent(QPaintEvent* event)
{
    // With no note, the base class paints the fields as usual.
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().windowText().color());
    painter.drawText(NoteRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, ShownNote());
}

} // namespace pykora
