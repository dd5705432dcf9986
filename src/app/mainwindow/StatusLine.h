// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QStatusBar>

// The main window's status line: its fields and its notes keep to their own room, however
// long their texts and however narrow the window.
namespace pykora {

// A field of one line. A text longer than the field is shown cut at its end with "…", and
// whole in the field's tooltip; the field never asks for more width than its frame and an
// ellipsis, so a long text never widens the window. text() stays the whole text.
class StatusField : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;
    // The text as the field shows it.
    QString ShownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The bar. A note (showMessage) stands in for the fields, as QStatusBar's does, but it never
// runs under a field that is still showing, and one longer than its room is cut in the middle
// (where its start says what happened and its end what to do) with the whole note in the
// tooltip.
class StatusLine : public QStatusBar {
public:
    using QStatusBar::QStatusBar;

    // Where the note is drawn.
    QRect NoteRect() const;
    // The note as the line shows it.
    QString ShownNote() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pykora
