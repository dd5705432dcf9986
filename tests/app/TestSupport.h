#pragma once

#include "Platform.h"
#include "Text.h"
#include "sMain.h"

#include <QColor>
#include <QFile>
#include <QList>
#include <QPalette>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

// Records every message box instead of showing it, for the life of the object.
class MessageRecorder {
public:
    MessageRecorder()
    {
        pykora::platform::SetMessageHook(
            [this](const pykora::platform::MessageRecord& record) { messages.append(record); });
    }
    ~MessageRecorder() { pykora::platform::SetMessageHook({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QList<pykora::platform::MessageRecord> messages;
};

// Answers the next file dialogs.
inline void AnswerFileDialog(std::optional<QString> answer)
{
    pykora::platform::QueueFileDialogAnswer(std::move(answer));
}

// Shared by the window tests; a namespace of its own so that a test's local helpers of the
// same names do not clash with these.
namespace guitest {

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

// One test's surroundings: a temporary folder (where the window looks for "eliminate.txt"),
// a recorder of message boxes and the main window. A QtTest class derives from it, calls
// setUp() in init() and tearDown() in cleanup().
class WindowFixture {
protected:
    enum class Wait { Exposed, Idle };

    // A fresh folder and recorder, no window yet, no file-dialog answers left over.
    void setUp()
    {
        dir = std::make_unique<QTemporaryDir>();
        recorder = std::make_unique<MessageRecorder>();
        pykora::platform::ClearFileDialogAnswers();
    }

    void tearDown()
    {
        window.reset();
        recorder.reset();
        dir.reset();
    }

    // A new window in place of the old one, not shown yet. The old one goes first, as when
    // the program ends before it starts again.
    void createWindow()
    {
        window.reset();
        window = std::make_unique<pykora::TFmMain>();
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

    int rows() const { return window->Model()->rowCount(); }
    QString cell(int row, int column) const { return window->Model()->index(row, column).data().toString(); }
    QColor colour(int row, int column) const
    {
        return window->Model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MessageRecorder> recorder;
    std::unique_ptr<pykora::TFmMain> window;
};

} // namespace guitest
