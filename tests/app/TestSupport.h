// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"
#include "document/RosterDocument.h"
#include "document/RosterModel.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"

#include <QColor>
#include <QFile>
#include <QLabel>
#include <QTreeView>
#include <QList>
#include <QPalette>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h's macros would rename the platform's members of the same names.
#undef near
#undef far
#undef GetOpenFileName
#undef GetSaveFileName
#endif

struct MessageRecord {
    QString text;
    QString title;
    bool error = false;
};

// The platform as the tests see it: message boxes are recorded and answered at once (onMessage
// runs while the box would be up), questions take the queued answers (Esc's when none is
// left), file dialogs take the queued answers (Cancel when none is left), and pauses are
// scaled.
class RecordingPlatform : public pykora::Platform {
public:
    void ShowInfo(const QString& text, const QString& title) override { Record({text, title, false}); }
    void ShowError(const QString& message) override
    {
        Record({pykora::ErrorBoxText(message), QStringLiteral("ポムタロン乱数発生ツール"), true});
    }
    std::optional<QString> GetOpenFileName(QWidget*, const pykora::FileDialogOptions& options) override
    {
        return TakeAnswer(options);
    }
    std::optional<QString> GetSaveFileName(QWidget*, const pykora::FileDialogOptions& options) override
    {
        return TakeAnswer(options);
    }
    // Answers with the next queued answer; with the escape button (as Esc would) when none
    // is left.
    int Ask(const pykora::Question& question) override
    {
        questions.append(question);
        if (answers.empty())
            return question.escapeButton;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Pause(int milliseconds) override { pykora::PauseScaled(milliseconds, pauseScale); }
    // Counted only: a real quit would end every later event loop of the test.
    void Quit() override { ++quits; }
    std::chrono::nanoseconds FillSlice() const override
    {
        return fillSlice ? *fillSlice : pykora::Platform::FillSlice();
    }

    QList<MessageRecord> messages;
    std::function<void(const MessageRecord&)> onMessage;
    std::deque<std::optional<QString>> fileAnswers;
    QList<pykora::FileDialogOptions> fileDialogs;
    QList<pykora::Question> questions;
    std::deque<int> answers;
    double pauseScale = 1.0;
    std::optional<std::chrono::nanoseconds> fillSlice;
    int quits = 0;

private:
    void Record(const MessageRecord& record)
    {
        messages.append(record);
        if (onMessage)
            onMessage(record);
    }
    std::optional<QString> TakeAnswer(const pykora::FileDialogOptions& options)
    {
        fileDialogs.append(options);
        if (fileAnswers.empty())
            return std::nullopt;
        // Taken apart so that no optional is copied (GCC then warns of a maybe-uninitialised string).
        const bool chosen = fileAnswers.front().has_value();
        const QString path = chosen ? *fileAnswers.front() : QString();
        fileAnswers.pop_front();
        if (!chosen)
            return std::nullopt;
        return path;
    }
};

// Shared by the window tests; a namespace of its own so that a test's local helpers of the
// same names do not clash with these.
namespace guitest {

#ifdef Q_OS_WIN
// A file held open by another program that shares nothing: Windows refuses to read,
// replace or remove it while this object lives.
class HeldFile {
public:
    explicit HeldFile(const QString& path)
        : handle_(CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr))
    {
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release()
    {
        if (ok())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};
#endif

// A dark desktop palette: light text on dark backgrounds.
inline QPalette DarkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// The file's bytes, or nothing when it cannot be opened.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces the file's contents; false when it cannot be opened or not all bytes went out.
[[nodiscard]] inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// Points the user's data and configuration folders (recovery copies, remembered settings,
// Qt's own dialog settings) into folder, so that a test never writes the user's own.
inline void KeepOutOfUserFolders(const QString& folder)
{
    const QByteArray data = (folder + QStringLiteral("/data")).toUtf8();
    const QByteArray config = (folder + QStringLiteral("/config")).toUtf8();
    qputenv("XDG_DATA_HOME", data);
    qputenv("APPDATA", data);
    qputenv("XDG_CONFIG_HOME", config);
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QString::fromUtf8(config));
}

// One test's surroundings: a temporary folder (where the window looks for "eliminate.txt"),
// a recorder of message boxes and the main window. A QtTest class derives from it, calls
// setUp() in init() and tearDown() in cleanup().
class WindowFixture {
protected:
    enum class Wait { Exposed, Idle };

    // A fresh folder and platform, no window yet. Pauses keep the scale the test set.
    void setUp()
    {
        dir = std::make_unique<QTemporaryDir>();
        platform = std::make_unique<RecordingPlatform>();
        platform->pauseScale = pauseScale;
        // Recovery copies and settings go to the test's folder, never the user's.
        KeepOutOfUserFolders(dir->path());
    }

    void tearDown()
    {
        window.reset();
        document.reset();
        platform.reset();
        dir.reset();
    }

    // Every pause of this platform and of those made later takes this scale.
    void SetPauseScale(double scale)
    {
        pauseScale = scale;
        if (platform)
            platform->pauseScale = scale;
    }

    // Answers the next file dialogs.
    void AnswerFileDialog(std::optional<QString> answer) { platform->fileAnswers.push_back(std::move(answer)); }

    // A new window in place of the old one, not shown yet. The old one goes first, as when
    // the program ends before it starts again.
    void createWindow()
    {
        window.reset();
        document = std::make_unique<pykora::RosterDocument>();
        window = std::make_unique<pykora::MainWindow>(*platform, *document);
        window->SetExclusionFolder(pykora::ToPath(dir->path()));
    }

    // Shows the window and waits until it is on screen, or also until its first idle
    // moment (when the exclusion list is read).
    void showWindow(Wait until = Wait::Exposed)
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (until == Wait::Idle)
            QTRY_COMPARE(window->IdleRuns(), 1);
    }

    void openWindow(Wait until = Wait::Exposed)
    {
        createWindow();
        showWindow(until);
    }

    template <typename T>
    static T* find(QObject* parent, const char* name)
    {
        T* w = parent->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    template <typename T>
    T* find(const char* name) const
    {
        return find<T>(window.get(), name);
    }
    QToolButton* button(const char* name) const { return find<QToolButton>(name); }

    QString path(const char* name) const { return dir->filePath(QString::fromUtf8(name)); }
    QString path(const QString& name) const { return dir->filePath(name); }

    // The list's model, as the list shows it.
    pykora::RosterModel* model() const
    {
        auto* m = qobject_cast<pykora::RosterModel*>(find<QTreeView>("LvList")->model());
        if (!m)
            qFatal("the list shows no roster");
        return m;
    }
    QString statusText() const { return find<QLabel>("StatusPanel1")->text(); }

    // A prize check after which every five-digit number wins the rank (2 to 5): the winning
    // list holds every ending of that rank's length.
    void everyNumberWins(int rank)
    {
        std::vector<std::string> list;
        const int length = 6 - rank;
        int count = 1;
        for (int i = 0; i < length; ++i)
            count *= 10;
        for (int i = 0; i < count; ++i)
            list.push_back(QStringLiteral("%1").arg(i, length, 10, QLatin1Char('0')).toStdString());
        document->CheckPrizes(list);
    }

    int rows() const { return model()->rowCount(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    QColor colour(int row, int column) const
    {
        return model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingPlatform> platform;
    std::unique_ptr<pykora::RosterDocument> document;
    // The pause scale of the platforms setUp makes.
    double pauseScale = 1.0;
    std::unique_ptr<pykora::MainWindow> window;
};

} // namespace guitest
