// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QMetaObject>
#include <QObject>
#include <QScrollArea>
#include <QSize>

class QScreen;
class QTimer;

// Windows that fit a screen smaller than their design: a laptop's at 125 or 150 %.
namespace pykora {

// A window's form in a scroll area. It asks the window's layout for the form's whole
// minimum, so that the window keeps its design wherever its screen has room for it; on a
// smaller screen it gives up what the screen lacks, and the form scrolls inside it while the
// rest of the window (the status line, the dialog's buttons) stays in view.
class FormScroller : public QScrollArea {
public:
    explicit FormScroller(QWidget* form, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // How much less than the form's minimum the area may be given.
    void SetShortfall(const QSize& shortfall);
    QSize Shortfall() const { return shortfall_; }
    // The room the scroll bars take that the shortfall brings.
    QSize Bars() const;
    // The form's own minimum, with the area's frame.
    QSize FormMinimum() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    QSize shortfall_{0, 0};
};

// Keeps a window within its screen's free area (the screen less its task bars), frame
// included, as it opens and whenever its screen, the free area or its frame changes. Its
// minimum is its design's where the free area has room for that, else as much as the area
// holds; it is made no larger than the area. With a scroller the design's minimum is what the
// window's layout asks with the whole form; without, the window's own minimum as set when
// this is made (a window with none, such as Qt's file dialog, keeps its layout's). Where a window opens stays its own (see CentreOnScreen and KeepOnScreen);
// once the window system has framed it, it is moved inside the area if its frame sticks out.
class ScreenFit : public QObject {
public:
    ScreenFit(QWidget* window, FormScroller* scroller = nullptr);

    // The window's minimum and size for its screen as it is now.
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the window system has put its frame round the window yet.
    bool Framed() const;
    void FollowScreen(QScreen* screen);
    void Refit();
    // Fits again when the frame came or changed, or while the window settles when the window
    // system gave it a size or place the area cannot hold.
    void Settle();

    QWidget* window_;
    FormScroller* scroller_;
    QSize designMinimum_;
    QMargins margins_;
    bool framed_ = false;
    bool asked_ = false;
    int resized_ = 0;
    QElapsedTimer shown_;
    QTimer* settleTimer_;
    QSize formMinimum_;
    QMetaObject::Connection screenConnection_;
    QMetaObject::Connection areaConnection_;
};

} // namespace pykora
