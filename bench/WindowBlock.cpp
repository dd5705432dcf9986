// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window stops answering: at start while it reads "eliminate.txt", when 編集
// opens on that list, when Esc closes it, when the dialog saves the list unchanged, when a
// roster is opened, and how long a close takes while the list is still being read. A timer
// ticks every millisecond on the window's event loop; the longest gap between two ticks is
// the longest time the window could neither paint nor take input. Each case runs in a process
// of its own, so that one case's memory and leftovers do not weigh on the next.
//
//   window_block [--only TEXT] [--size MB] [--lines N]
//     --size   the size of the hostile files (default 20)
//     --lines  the lines of the player's list (default 200000)
//     --only   runs the cases whose name holds TEXT
// On $DISPLAY when one is set (xvfb-run gives one), else under the offscreen platform.
#include "mainwindow/MainWindow.h"

#include "dialogs/CharacterEditor.h"
#include "dialogs/ExclusionEditor.h"
#include "document/ExclusionLoad.h"
#include "document/RosterDocument.h"
#include "platform/Platform.h"
#include "platform/TextConversion.h"
#include "program/Program.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A case that takes longer than this is stopped and reported so.
constexpr unsigned kCaseSeconds = 900;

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

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void WaitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Lines as a player keeps them: a number, a blank and a note in Japanese, CR LF; about
// 28 bytes a line, 5.6 MB for 200,000 lines.
QByteArray PlayerList(int lines)
{
    QByteArray bytes;
    const QByteArray note = QByteArray::fromStdString(
        pykora::ToCp932(QStringLiteral("前回の当選番号のメモ")).value_or(std::string()));
    for (int i = 0; i < lines; ++i)
        bytes += QByteArray::number(10000 + (i * 7919) % 90000) + ' ' + note + "\r\n";
    return bytes;
}

QByteArray Repeated(const QByteArray& head, const QByteArray& repeat, const QByteArray& tail, qsizetype size)
{
    QByteArray block;
    while (block.size() < (1 << 16))
        block += repeat;
    QByteArray bytes = head;
    bytes.reserve(size);
    while (bytes.size() + block.size() + tail.size() <= size)
        bytes += block;
    while (bytes.size() + repeat.size() + tail.size() <= size)
        bytes += repeat;
    return bytes + tail;
}

QByteArray HighBytes()
{
    QByteArray s;
    for (int b = 0x80; b <= 0xFF; ++b)
        s += static_cast<char>(b);
    return s;
}

QByteArray UserDefinedArea()
{
    QByteArray s;
    for (int lead = 0xF0; lead <= 0xF9; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) {
                s += static_cast<char>(lead);
                s += static_cast<char>(trail);
            }
    return s;
}

struct Case {
    std::string name;
    enum { List, CloseDuringLoad, Open } kind;
    std::function<QByteArray()> bytes;
};

std::vector<Case> Cases(int lines, qsizetype size)
{
    const QByteArray rosterEnd("\t12345\r\n");
    return {
        {"list: " + std::to_string(lines) + " player's lines", Case::List, [=] { return PlayerList(lines); }},
        {"list: 123 lines", Case::List, [=] { return Repeated({}, "123\n", {}, size); }},
        {"list: 12345 + 0xFF", Case::List, [=] { return Repeated("12345", "\xff", {}, size); }},
        {"close during load: " + std::to_string(lines) + " player's lines", Case::CloseDuringLoad,
         [=] { return PlayerList(lines); }},
        {"close during load: 123 lines", Case::CloseDuringLoad, [=] { return Repeated({}, "123\n", {}, size); }},
        {"close during load: 12345 + 0xFF", Case::CloseDuringLoad,
         [=] { return Repeated("12345", "\xff", {}, size); }},
        {"open: ASCII name", Case::Open, [=] { return Repeated({}, "n", rosterEnd, size); }},
        {"open: 0x80-0xFF name", Case::Open, [=] { return Repeated({}, HighBytes(), rosterEnd, size); }},
        {"open: user-defined-area name", Case::Open, [=] { return Repeated({}, UserDefinedArea(), rosterEnd, size); }},
        {"open: lone-lead-byte name", Case::Open, [=] { return Repeated({}, "\x81\x7f", rosterEnd, size); }},
    };
}

long MaxRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

struct Window {
    pykora::Platform platform;
    pykora::RosterDocument document;
    std::unique_ptr<pykora::MainWindow> window;
    pykora::ExclusionEditor* dialog = nullptr;

    explicit Window(const QString& folder)
    {
        window = std::make_unique<pykora::MainWindow>(platform, document);
        window->SetExclusionFolder(pykora::ToPath(folder));
        // The dialogs as the program makes them.
        dialog = new pykora::ExclusionEditor(window.get());
        window->SetDialogs(new pykora::CharacterEditor(platform, window.get()), dialog);
    }
};

// Runs one case in this process and prints its line.
int RunCase(const Case& c)
{
    QTemporaryDir dir;
    const QByteArray bytes = c.bytes();
    const QString file = dir.filePath(c.kind == Case::Open ? QStringLiteral("roster.txt") : QStringLiteral("eliminate.txt"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 2;
    }
    const double megabytes = static_cast<double>(bytes.size()) / (1 << 20);
    Heartbeat heartbeat;
    Window w(dir.path());
    QElapsedTimer clock;

    if (c.kind == Case::Open) {
        w.window->SetExclusionFolder(pykora::ToPath(dir.filePath(QStringLiteral("none"))));
        w.window->show();
        if (!QTest::qWaitForWindowExposed(w.window.get()))
            return 3;
        WaitUntil([&] { return w.window->IdleRuns() >= 1; });
        Wait(200);
        heartbeat.start();
        clock.start();
        QTimer::singleShot(0, w.window.get(), [&] { w.window->LoadRoster(file); });
        WaitUntil([&] { return w.document.Rows().size() == 1; });
        const double openMs = static_cast<double>(clock.elapsed());
        Wait(300);
        const double gapMs = heartbeat.stopMs();
        std::printf("%-40s %6.1f MB  open: longest gap %6.0f ms (rows in %.0f ms), peak %ld MB\n", c.name.c_str(),
                    megabytes, gapMs, openMs, MaxRssMb());
        return 0;
    }

    if (c.kind == Case::CloseDuringLoad) {
        // The whole load of the same file, for the share of it a close takes: a close that
        // called the work off takes a small part of it (the aim: under a fifth).
        clock.start();
        {
            pykora::ExclusionLoad load(pykora::ToPath(file), [] {});
            load.Take();
        }
        const double wholeMs = static_cast<double>(clock.elapsed());
        heartbeat.start();
        w.window->show();
        if (!QTest::qWaitForWindowExposed(w.window.get()))
            return 3;
        Wait(100);
        const bool loading = w.window->ExclusionListLoading() || w.window->ExclusionMemosFilling();
        clock.start();
        w.window->close();
        w.window.reset();
        QCoreApplication::processEvents();
        const double closeMs = static_cast<double>(clock.elapsed());
        const double gapMs = heartbeat.stopMs();
        std::printf("%-40s %6.1f MB  close %s: %6.0f ms to the window's end (%.2f of the whole load of %.0f ms; "
                    "aim under 0.20), longest gap %6.0f ms\n",
                    c.name.c_str(), megabytes, loading ? "during the work" : "after the work (too late)", closeMs,
                    wholeMs > 0 ? closeMs / wholeMs : 0.0, wholeMs, gapMs);
        return 0;
    }

    // From showing the window until the list is read, in both memos and painted.
    heartbeat.start();
    clock.start();
    w.window->show();
    if (!QTest::qWaitForWindowExposed(w.window.get()))
        return 3;
    WaitUntil([&] { return w.window->IdleRuns() >= 1 && !w.window->ExclusionMemosFilling(); });
    const double fillMs = static_cast<double>(clock.elapsed());
    Wait(300);
    const double loadMs = heartbeat.stopMs();

    auto* edit = w.window->findChild<QToolButton*>(QStringLiteral("BtDelNoEdit"));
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
        QTest::keyClick(w.dialog, Qt::Key_Escape);
    });
    Wait(1000);
    escMs = heartbeat.stopMs();
    if (w.dialog->isVisible() || openMs == 0) {
        std::fprintf(stderr, "the exclusion dialog did not open and close\n");
        return 4;
    }

    // Saving the list unchanged, from the click on the save button until the window and
    // both memos are idle again.
    QTimer::singleShot(0, [&] { edit->click(); });
    bool clicked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* save = w.dialog->findChild<QToolButton*>(QStringLiteral("BtDelNoSave"));
        if (!w.dialog->isVisible() || !save->isEnabled())
            return;
        poll.stop();
        heartbeat.start();
        clicked = true;
        save->click();
    });
    poll.start();
    WaitUntil([&] { return clicked && !w.dialog->isVisible(); });
    Wait(100);
    WaitUntil([&] { return !w.window->ExclusionMemosFilling(); });
    Wait(200);
    const double saveMs = heartbeat.stopMs();

    std::printf("%-40s %6.1f MB  longest gap: start %6.0f ms (list shown %.0f ms after show), 編集 %6.0f ms, "
                "Esc %6.0f ms, save %6.0f ms; peak %ld MB\n",
                c.name.c_str(), megabytes, loadMs, fillMs, openMs, escMs, saveMs, MaxRssMb());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int lines = 200000;
    qsizetype size = qsizetype{20} << 20;
    std::string only;
    std::string caseName;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--lines")
            lines = std::atoi(argv[i + 1]);
        else if (option == "--size")
            size = static_cast<qsizetype>(std::atoll(argv[i + 1])) << 20;
        else if (option == "--only")
            only = argv[i + 1];
        else if (option == "--case")
            caseName = argv[i + 1];
    }
    const std::vector<Case> cases = Cases(lines, size);

    if (!caseName.empty()) {
        alarm(kCaseSeconds);
        // Without a display the offscreen platform stands in.
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication app(argc, argv);
        pykora::ApplyLook();
        for (const Case& c : cases)
            if (c.name == caseName) {
                const int code = RunCase(c);
                std::fflush(stdout);
                // The measurement is over; what is left to free would only be waited for.
                _exit(code);
            }
        return 5;
    }

    // Each case in a child of its own: this program again, with the case named.
    for (const Case& c : cases) {
        if (!only.empty() && c.name.find(only) == std::string::npos)
            continue;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const std::string linesText = std::to_string(lines);
            const std::string sizeText = std::to_string(size >> 20);
            execl("/proc/self/exe", argv[0], "--lines", linesText.c_str(), "--size", sizeText.c_str(), "--case",
                  c.name.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%-40s failed: %s %d\n", c.name.c_str(), WIFEXITED(status) ? "exit code" : "signal",
                        WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    }
    return 0;
}
