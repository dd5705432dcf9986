#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The seams between the program and the platform's dialogs, message pump and pauses.
// Tests replace the message boxes and file dialogs with recorders that answer at once.
namespace pykora::platform {

// The information box with one OK button (modal to the application).
void ShowInfo(const QString& text, const QString& title);

// The standard error box for an error nothing else handled: the message, with a full stop
// appended when its last character sorts after ".", under the application title.
void ShowError(const QString& message);
// The text the standard error box shows for a message.
QString ErrorBoxText(const QString& message);

struct MessageRecord {
    QString text;
    QString title;
    bool error = false;
};
using MessageHook = std::function<void(const MessageRecord&)>;
// Routes every message box to the hook instead of the screen; an empty hook restores them.
void SetMessageHook(MessageHook hook);

struct FileDialogOptions {
    QString caption;
    QString fileName;  // the name or path offered
    QString filter;
};
// Returns the chosen path, or nothing when the user cancels.
std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogOptions& options);
std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogOptions& options);

// Test hook: the dialogs return these answers in order instead of showing (an empty
// optional stands for Cancel). The options each dialog was opened with are recorded.
void QueueFileDialogAnswer(std::optional<QString> answer);
void ClearFileDialogAnswers();
const QList<FileDialogOptions>& RecordedFileDialogs();

// Lets the application handle the events that are waiting (repaints above all).
void ProcessMessages();

// A pause that keeps the window painting: a short local event loop on a timer.
void Pause(int milliseconds);
// Scales every pause; tests set 0 to run without waiting.
void SetPauseScale(double scale);

}  // namespace pykora::platform
