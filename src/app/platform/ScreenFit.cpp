// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenFit.h"

#include "platform/Look.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace pykora {

namespace {

// How long a window shown may go unframed before it is asked where it is.
constexpr int kFrameWait = 300;
// How often, and how long after it is shown, a window is fitted again to a size or place
// the window system gives it.
constexpr int kAnswers = 3;
constexpr qint64 kSettling = 2000;

} // namespace

FormScroller::FormScroller(QWidget* form, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("FormScroller"));
    setFrameShape(QFrame::NoFrame);
    // A frame around the form, not a stop of its own: Tab and clicks go to the form's
    // controls (the area still scrolls to the one that takes the focus).
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(form);
    // The form keeps the window's face beneath it, as it had without the scroll area.
    viewport()->setBackgroundRole(QPalette::Window);
    form->setBackgroundRole(QPalette::Window);
}

QSize FormScroller::FormMinimum() const
{
    const QWidget* form = widget();
    if (!form)
        return QSize(0, 0);
    const int frame = 2 * frameWidth();
    return form->minimumSizeHint().expandedTo(form->minimumSize()) + QSize(frame, frame);
}

QSize FormScroller::Bars() const
{
    // A form cut in one direction brings the scroll bar of the other: a form that scrolls up
    // and down is still as wide as it was beside its bar, and scrolls no sideways.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(shortfall_.height() > 0 ? extent : 0, shortfall_.width() > 0 ? extent : 0);
}

QSize FormScroller::minimumSizeHint() const
{
    // Never less than the scroll bars need.
    return (FormMinimum() + Bars() - shortfall_).expandedTo(QScrollArea::minimumSizeHint());
}

QSize FormScroller::sizeHint() const
{
    const QWidget* form = widget();
    const int frame = 2 * frameWidth();
    return form ? (form->sizeHint() + QSize(frame, frame)).expandedTo(FormMinimum()) : QScrollArea::sizeHint();
}

bool FormScroller::eventFilter(QObject* watched, QEvent* event)
{
    // The form's minimum changed (its contents did): the window's layout asks again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void FormScroller::SetShortfall(const QSize& shortfall)
{
    const QSize least = shortfall.expandedTo(QSize(0, 0));
    if (least == shortfall_)
        return;
    shortfall_ = least;
    updateGeometry();
}

ScreenFit::ScreenFit(QWidget* window, FormScroller* scroller)
    : QObject(window), window_(window), scroller_(scroller), designMinimum_(window->minimumSize()),
      settleTimer_(new QTimer(this))
{
    window_->installEventFilter(this);
    settleTimer_->setInterval(kSettling / 8);
    connect(settleTimer_, &QTimer::timeout, this, [this] {
        if (!shown_.isValid() || shown_.elapsed() >= kSettling)
            settleTimer_->stop();
        Settle();
    });
}

bool ScreenFit::Framed() const
{
    return window_->frameGeometry() != window_->geometry();
}

void ScreenFit::Fit()
{
    margins_ = FrameMargins(window_);
    framed_ = Framed();
    const QSize room = RoomFor(window_);
    if (scroller_) {
        // What the layout asks with the whole form is the design's minimum; the form gives up
        // what the screen lacks of it.
        QLayout* layout = window_->layout();
        formMinimum_ = scroller_->FormMinimum();
        scroller_->SetShortfall(QSize(0, 0));
        scroller_->updateGeometry();
        if (layout)
            layout->invalidate();
        const QSize design = window_->minimumSizeHint();
        // A shortfall brings a scroll bar, which may make one in the other direction.
        for (int round = 0; round < 3; ++round) {
            const QSize bars = scroller_->Bars();
            scroller_->SetShortfall(design + bars - room);
            if (scroller_->Bars() == bars)
                break;
        }
        if (layout) {
            layout->invalidate();
            layout->activate();
        }
    } else if (!designMinimum_.isEmpty()) {
        window_->setMinimumSize(designMinimum_.boundedTo(room));
    }
    const QSize size = window_->size().boundedTo(room).expandedTo(window_->minimumSize());
    if (size != window_->size())
        window_->resize(size);
}

void ScreenFit::Refit()
{
    if (!window_->isVisible())
        return;
    Fit();
    KeepOnScreen(window_);
}

void ScreenFit::FollowScreen(QScreen* screen)
{
    disconnect(areaConnection_);
    if (screen)
        areaConnection_ = connect(screen, &QScreen::availableGeometryChanged, this, &ScreenFit::Refit);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        // Before the window's own show places it, and before the window system maps it.
        if (!event->spontaneous()) {
            asked_ = false;
            resized_ = 0;
            shown_.start();
            // Qt may learn of the frame, or the window system move the window, without an
            // event to the window; it is looked at a few times while the window settles.
            settleTimer_->start();
            Fit();
            if (QWindow* handle = window_->windowHandle(); handle && !screenConnection_) {
                screenConnection_ = connect(handle, &QWindow::screenChanged, this, [this](QScreen* screen) {
                    FollowScreen(screen);
                    Refit();
                });
                FollowScreen(handle->screen());
            }
        }
        break;
    case QEvent::LayoutRequest:
        // The form's contents changed its minimum: what the screen lacks is reckoned again.
        if (scroller_ && window_->isVisible() && scroller_->FormMinimum() != formMinimum_)
            Fit();
        break;
    case QEvent::Paint:
        // Qt learns of the frame when the window system says the window moved; one framed
        // without a word is moved down a pixel, once, which makes the window system say so.
        if (!Framed() && !asked_ && window_->windowHandle()) {
            asked_ = true;
            QTimer::singleShot(kFrameWait, this, [this] {
                if (QWindow* handle = window_->windowHandle(); handle && window_->isVisible() && !Framed())
                    handle->setFramePosition(handle->framePosition() + QPoint(0, 1));
            });
        }
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
        // The window system may frame the window only once it is on the screen (X11 does,
        // telling it by the first paint at the latest), and the frame can take more than the
        // room left for it.
        Settle();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ScreenFit::Settle()
{
    if (!window_->isVisible())
        return;
    if (FrameMargins(window_) != margins_ || framed_ != Framed()) {
        Refit();
    } else if (resized_ < kAnswers && shown_.isValid() && shown_.elapsed() < kSettling) {
        // A size or place the window system gave as it mapped the window (a request made
        // before the window was fitted, answered after) that the area cannot hold is fitted
        // again; later ones are the player's.
        const QScreen* screen = window_->screen();
        const QSize room = RoomFor(window_);
        if (window_->width() > room.width() || window_->height() > room.height() ||
            (screen && Framed() && !screen->availableGeometry().contains(window_->frameGeometry()))) {
            ++resized_;
            Refit();
        }
    }
}

} // namespace pykora
