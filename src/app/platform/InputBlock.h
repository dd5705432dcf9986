// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace pykora {

// While it lives, a window takes no input: clicks, keys, the wheel, drops and shortcuts
// aimed at it or its controls are dropped (a close request still reaches the window, which
// decides about it). Unlike a disabled window it keeps
// its normal look, so what it shows meanwhile stays readable, but the mouse pointer over it
// is the busy one, so that a click that goes nowhere is not a surprise. The control that had
// the keyboard focus has it again when the block ends, and every pointer is as it was.
class InputBlock : public QObject {
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InWindow(QObject* object) const;

    QWidget* window_;
    QPointer<QWidget> focus_;
    // The widgets that had a pointer of their own, with it, to be given back.
    struct OwnCursor {
        QPointer<QWidget> widget;
        QCursor cursor;
    };
    QList<OwnCursor> ownCursors_;
    bool windowHadCursor_ = false;
    QCursor windowCursor_;
};

} // namespace pykora
