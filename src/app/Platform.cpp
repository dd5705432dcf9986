/*
 * Routes message boxes, file dialogs and pauses either to Qt or to test hooks. A message goes to
 * the installed hook when one is set, else to an application-modal QMessageBox over the active
 * window. File dialogs first consume answers tests queued, recording the options each was opened
 * with, and show the real Qt dialog only when the queue is empty. Pauses run a local event loop
 * whose length a shared factor scales. This shared state lives in function-local statics, created
 * on first use.
 */
#include "Platform.h"

#include "Texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <deque>

namespace pykora::platform {

namespace {

MessageHook& messageHook()
{
    static MessageHook hook;
    return hook;
}

std::deque<std::optional<QString>>& fileAnswers()
{
    static std::deque<std::optional<QString>> answers;
    return answers;
}

QList<FileDialogOptions>& fileRecords()
{
    static QList<FileDialogOptions> records;
    return records;
}

double& pauseScale()
{
    static double scale = 1.0;
    return scale;
}

// The active window may be null, and the box then opens without a parent.
QWidget* boxParent()
{
    return QApplication::activeWindow();
}

}  // namespace

void ShowInfo(const QString& text, const QString& title)
{
    if (messageHook()) {
        messageHook()({text, title, false});
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, boxParent());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString ErrorBoxText(const QString& message)
{
    QString text = message;
    // "保存できません" ends after '.', so it becomes "保存できません."; "Done." and "Stop!" stay as they are,
    // since '.' and '!' do not sort after '.'.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

void ShowError(const QString& message)
{
    const QString text = ErrorBoxText(message);
    const QString title = texts::ApplicationTitle();
    if (messageHook()) {
        messageHook()({text, title, true});
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, boxParent());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void SetMessageHook(MessageHook hook)
{
    messageHook() = std::move(hook);
}

// Callers check first that the queue is not empty; the options are recorded also when the queued
// answer is Cancel.
static std::optional<QString> takeAnswer(const FileDialogOptions& options)
{
    fileRecords().append(options);
    std::optional<QString> answer = fileAnswers().front();
    fileAnswers().pop_front();
    return answer;
}

std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogOptions& options)
{
    if (!fileAnswers().empty())
        return takeAnswer(options);
    const QString path =
        QFileDialog::getOpenFileName(parent, options.caption, options.fileName, options.filter);
    // The Qt dialog gives an empty string on cancel, which becomes nothing.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogOptions& options)
{
    if (!fileAnswers().empty())
        return takeAnswer(options);
    // The platform dialog asks before overwriting and hides read-only choices by default.
    const QString path =
        QFileDialog::getSaveFileName(parent, options.caption, options.fileName, options.filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void QueueFileDialogAnswer(std::optional<QString> answer)
{
    fileAnswers().push_back(std::move(answer));
}

void ClearFileDialogAnswers()
{
    fileAnswers().clear();
    fileRecords().clear();
}

const QList<FileDialogOptions>& RecordedFileDialogs()
{
    return fileRecords();
}

void ProcessMessages()
{
    QCoreApplication::processEvents();
}

void Pause(int milliseconds)
{
    // Truncates towards zero: 250 ms at scale 0.5 waits 125 ms, and scale 0 only processes waiting
    // events.
    const int length = static_cast<int>(milliseconds * pauseScale());
    if (length <= 0) {
        ProcessMessages();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    // User input stays queued during the wait, so clicks and keys are handled after the pause
    // ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void SetPauseScale(double scale)
{
    pauseScale() = scale;
}

}  // namespace pykora::platform
