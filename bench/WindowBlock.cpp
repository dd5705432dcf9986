// How long the window stops answering while it reads a large "eliminate.txt" at start and
// while Esc closes the exclusion dialog on that list. A timer ticks every millisecond on the
// window's event loop; the longest gap between two ticks is the longest time the window
// could neither paint nor take input.
//   window_block [lines, default 200000] [runs, default 3]
#include "mainwindow/MainWindow.h"

#include "platform/Platform.h"
#include "program/Program.h"
#include "document/RosterDocument.h"
#include "platform/TextConversion.h"
#include "dialogs/ExclusionEditor.h"
#include "dialogs/CharacterEditor.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The longest time between ticks of a 1 ms timer while it runs.
class Heartbeat {
public:
    Heartbeat()
    {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    double stopMs()
    {
        timer_.stop();
        longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
        return static_cast<double>(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Lines as a player keeps them: a number, a blank and a note in Japanese, CR LF; about
// 28 bytes a line, 5.6 MB for 200,000 lines.
QByteArray ExclusionFile(int lines)
{
    QByteArray bytes;
    const QByteArray note = QByteArray::fromStdString(
        pykora::ToCp932(QStringLiteral("前回の当選番号のメモ")).value_or(std::string()));
    for (int i = 0; i < lines; ++i)
        bytes += QByteArray::number(10000 + (i * 7919) % 90000) + ' ' + note + "\r\n";
    return bytes;
}

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Whether the window is still putting the list into its memos (a window that fills them at
// once never is).
template <typename Window> bool Filling(const Window& window)
{
    if constexpr (requires { window.ExclusionMemosFilling(); })
        return window.ExclusionMemosFilling();
    else
        return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    pykora::ApplyLook();
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir dir;
    pykora::Platform platform;
    const QByteArray bytes = ExclusionFile(lines);
    {
        QFile file(dir.filePath(QStringLiteral("eliminate.txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 2;
    }
    std::printf("eliminate.txt: %d lines, %.1f MB\n", lines, bytes.size() / 1e6);

    // A window without the file first: what showing a window costs anyway.
    for (int run = 0; run < runs * 2; ++run) {
        const bool withList = run % 2 == 1;
        Heartbeat heartbeat;
        pykora::RosterDocument document;
        auto window = std::make_unique<pykora::MainWindow>(platform, document);
        QTemporaryDir emptyDir;
        window->SetExclusionFolder(pykora::ToPath((withList ? dir : emptyDir).path()));
        // The dialogs as the program makes them.
        window->SetDialogs(new pykora::CharacterEditor(platform, window.get()), new pykora::ExclusionEditor(window.get()));

        // First load: from showing the window until the list is read, in both memos and
        // painted.
        heartbeat.start();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return 3;
        QElapsedTimer fill;
        fill.start();
        while (window->IdleRuns() < 1 || Filling(*window))
            QCoreApplication::processEvents();
        const double fillMs = static_cast<double>(fill.elapsed());
        Wait(300);
        const double loadMs = heartbeat.stopMs();

        auto* edit = window->findChild<QToolButton*>(QStringLiteral("BtDelNoEdit"));
        auto* dialog = window->findChild<pykora::ExclusionEditor*>(QStringLiteral("TFmDelNo"));
        // Opening the dialog, from the click until it has been up for a while.
        double openMs = 0;
        double escMs = 0;
        QTimer::singleShot(0, [&] {
            heartbeat.start();
            edit->click();
        });
        QTimer::singleShot(500, [&] {
            openMs = heartbeat.stopMs();
            // Esc on the dialog, from the key press until the window is idle again.
            heartbeat.start();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        Wait(1000);
        escMs = heartbeat.stopMs();
        if (dialog->isVisible() || openMs == 0) {
            std::fprintf(stderr, "the exclusion dialog did not open and close\n");
            return 4;
        }

        // Saving the list unchanged, from the click on the save button until the window and
        // both memos are idle again.
        double saveMs = 0;
        QTimer::singleShot(0, [&] { edit->click(); });
        QTimer::singleShot(300, [&] {
            heartbeat.start();
            dialog->findChild<QToolButton*>(QStringLiteral("BtDelNoSave"))->click();
        });
        Wait(800);
        while (Filling(*window))
            QCoreApplication::processEvents();
        Wait(200);
        saveMs = heartbeat.stopMs();

        std::printf("run %d %s: start and first load block %.0f ms (memos filled %.0f ms after the "
                    "window showed), dialog open %.0f ms, Esc close %.0f ms, save %.0f ms\n",
                    run / 2 + 1, withList ? "with the list" : "no list     ", loadMs, fillMs, openMs, escMs,
                    saveMs);
        std::fflush(stdout);
    }
    return 0;
}
