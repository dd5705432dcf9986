// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QFileDialog;
class QWidget;

namespace pykora {

struct FileDialogOptions {
    QString caption;
    QString fileName;  // the name or path offered
    QString filter;
    QString folder;    // where the dialog starts when fileName names no folder of its own
    bool newestFirst = false; // files listed by time, the newest at the top
};

// A question with buttons of its own, as a message box asks it.
struct Question {
    QString text;
    QString title;
    QStringList buttons;    // left to right
    int defaultButton = 0;  // the one Enter presses
    int escapeButton = -1;  // the answer of Esc and of the box's close button
};

// The path a file dialog starts at: fileName in folder, or fileName itself when it is a path.
QString DialogStartPath(const FileDialogOptions& options);

// The file dialogs are the desktop's own where it has one (GNOME, KDE, the portal, Windows).
// Where Qt's own dialog stands in, this readies it for Japanese: the detail view's columns as
// wide as their headers and what they show, and folders and drives named in Japanese where
// Qt's translation leaves them in English. Nothing happens to a desktop's dialog.
void FitOwnFileDialog(QFileDialog& dialog);

// The seams between the program and the platform's dialogs, message pump and pauses. The
// program hands the real one to the windows it makes; tests hand in one that records the
// message boxes and answers the file dialogs at once.
class Platform {
public:
    Platform() = default;
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The information box with one OK button (modal to the application).
    virtual void ShowInfo(const QString& text, const QString& title);
    // The standard error box for an error nothing else handled: the message, with a full
    // stop appended when its last character sorts after ".", under the application title.
    virtual void ShowError(const QString& message);
    // Asks the question (modal to the application); the index of the button chosen.
    virtual int Ask(const Question& question);


    // The chosen path, or nothing when the user cancels.
    virtual std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogOptions& options);
    virtual std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogOptions& options);

    // Lets the application handle the events that are waiting (repaints above all).
    virtual void ProcessMessages();
    // A pause that keeps the window painting: a short local event loop on a timer.
    virtual void Pause(int milliseconds);
    // Ends the program's event loops, the nested ones of open dialogs too.
    virtual void Quit();
    // How long a long text may go on filling a memo before the window gets its events again.
    virtual std::chrono::nanoseconds FillSlice() const;
};

// The text the standard error box shows for a message.
QString ErrorBoxText(const QString& message);

// The pause itself, scaled (a scale of 0 only lets waiting events through).
void PauseScaled(int milliseconds, double scale);

}  // namespace pykora
