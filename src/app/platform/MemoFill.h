// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QPlainTextEdit;
class QTimer;

namespace pykora {

// Puts a long text into a plain-text memo a slice at a time between turns of the event loop:
// a memo takes a list of 200,000 lines in about a second, and the window must keep painting
// and answering meanwhile. A short text goes in at once. The memo is read-only while it
// fills; the fill is a child of the memo and ends with it.
class MemoFill : public QObject {
    Q_OBJECT

public:
    // Replaces the memo's text by text, dropping a fill of another text still under way in
    // it. Nothing changes when the memo already shows that text or is filling with it. Returns the fill when
    // part of the text is still to come, else nullptr.
    // slice is how long one turn may go on adding lines.
    static MemoFill* Start(QPlainTextEdit* memo, const QString& text, std::chrono::nanoseconds slice);
    // The fill under way in the memo, if any.
    static MemoFill* Of(const QPlainTextEdit* memo);
    // Puts the rest in at once, so that the memo holds the whole text on return.
    static void Finish(const QPlainTextEdit* memo);

    ~MemoFill() override;


signals:
    // The memo holds the whole text; the fill is deleted later.
    void finished();

private:
    MemoFill(QPlainTextEdit* memo, const QString& text, std::chrono::nanoseconds slice);
    // Adds lines for about the given time; true when the text is all in.
    bool AddSlice(qint64 budgetNs);
    void Complete();

    QPlainTextEdit* memo_;
    QString text_;
    qint64 sliceNs_;
    qsizetype done_ = 0;
    bool wasReadOnly_ = false;
    bool wasUndoing_ = true;
    QTimer* timer_ = nullptr;
};

} // namespace pykora
