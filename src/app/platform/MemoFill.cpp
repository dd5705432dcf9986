// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MemoFill.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace pykora {

namespace {

// Characters put in per insertion; the clock is read between insertions.
constexpr qsizetype kStep = 4 * 1024;

} // namespace

MemoFill::MemoFill(QPlainTextEdit* memo, const QString& text, std::chrono::nanoseconds slice)
    : QObject(memo), memo_(memo), text_(text), sliceNs_(slice.count())
{
    setObjectName(QStringLiteral("MemoFill"));
}

MemoFill::~MemoFill() = default;

MemoFill* MemoFill::Of(const QPlainTextEdit* memo)
{
    for (QObject* child : memo->children())
        if (auto* fill = qobject_cast<MemoFill*>(child); fill && fill->timer_)
            return fill;
    return nullptr;
}

MemoFill* MemoFill::Start(QPlainTextEdit* memo, const QString& text, std::chrono::nanoseconds slice)
{
    if (MemoFill* old = Of(memo)) {
        if (old->text_ == text)
            return old;
        // Dropped rather than finished: its text is about to go.
        old->Complete();
    } else if (memo->toPlainText() == text) {
        return nullptr;
    }
    auto* fill = new MemoFill(memo, text, slice);
    fill->wasReadOnly_ = memo->isReadOnly();
    fill->wasUndoing_ = memo->document()->isUndoRedoEnabled();
    // As setPlainText: no undo step for the text put in, the view at the top.
    memo->document()->setUndoRedoEnabled(false);
    memo->clear();
    if (fill->AddSlice(fill->sliceNs_)) {
        fill->Complete();
        return nullptr;
    }
    // The user must not type into a text that is still growing under the cursor.
    memo->setReadOnly(true);
    fill->timer_ = new QTimer(fill);
    fill->timer_->setInterval(0);
    connect(fill->timer_, &QTimer::timeout, fill, [fill] {
        if (fill->AddSlice(fill->sliceNs_))
            fill->Complete();
    });
    fill->timer_->start();
    return fill;
}

void MemoFill::Finish(const QPlainTextEdit* memo)
{
    if (MemoFill* fill = Of(memo)) {
        fill->AddSlice(std::numeric_limits<qint64>::max());
        fill->Complete();
    }
}

bool MemoFill::AddSlice(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    // One change for the whole slice: the memo lays out and repaints once per slice.
    cursor.beginEditBlock();
    // At least one step a slice, however busy the machine.
    do {
        qsizetype end = std::min(text_.size(), done_ + kStep);
        // Whole lines only, so that a line is never seen cut.
        if (end < text_.size()) {
            const qsizetype lineEnd = text_.indexOf(QLatin1Char('\n'), end);
            end = lineEnd < 0 ? text_.size() : lineEnd;
        }
        cursor.insertText(QStringView(text_).sliced(done_, end - done_).toString());
        done_ = end;
    } while (done_ < text_.size() && clock.nsecsElapsed() < budgetNs);
    cursor.endEditBlock();
    return done_ >= text_.size();
}

void MemoFill::Complete()
{
    delete timer_;
    timer_ = nullptr;
    memo_->document()->setUndoRedoEnabled(wasUndoing_);
    memo_->setReadOnly(wasReadOnly_);
    if (done_ >= text_.size())
        emit finished();
    deleteLater();
}

} // namespace pykora
