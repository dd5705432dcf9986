// SPDX-License-Identifier: GPL-3.0-or-later
// How long the running copy's event loop stops answering while a peer of the same user
// floods its channel: connects and closes at once, again and again, or connects and says
// nothing. A real request is sent in the middle of each flood and must be heard. A
// measurement, not a test: the aim is no gap over 100 ms.
//   channel_flood [CONNECTIONS]
#include "program/SingleInstance.h"
#include "platform/LocalSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

int Connect(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Result {
    qint64 longestGapMs = 0;
    int raised = 0;
    bool requestHeard = false;
    qint64 floodMs = 0;
};

// silent: the flood's connections stay open and say nothing until the flood ends.
Result Flood(int connections, bool silent)
{
    QTemporaryDir dir;
    pykora::SingleInstance running(dir.path());
    Result result;
    if (running.Acquire() != pykora::SingleInstance::Start::Alone) {
        std::fprintf(stderr, "channel_flood: cannot listen: %s\n", qPrintable(running.Problem()));
        return result;
    }
    const QString file = QDir(dir.path()).filePath(QStringLiteral("名簿.txt"));
    QObject::connect(&running, &pykora::SingleInstance::activationRequested,
                     [&](const QString& given, const QString&) {
                         ++result.raised;
                         if (given == file)
                             result.requestHeard = true;
                     });
    const QByteArray path = QFile::encodeName(running.ServerName());
    std::atomic<bool> done = false;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QThread> flooder(QThread::create([&] {
        std::vector<int> open;
        for (int i = 0; i < connections; ++i) {
            const int fd = Connect(path);
            if (fd >= 0 && silent)
                open.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
            if (i == connections / 2) {
                pykora::SingleInstance later(dir.path());
                later.NotifyRunning({file, QString()});
            }
            // Without a pause the backlog fills and connect() waits: that is the most a
            // peer can do.
        }
        for (const int fd : open)
            ::close(fd);
        done = true;
    }));
    // The main loop's turns: a timer due every 5 ms, and the longest wait between two.
    qint64 last = clock.elapsed();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        result.longestGapMs = std::max(result.longestGapMs, now - last);
        last = now;
    });
    tick.start(5);
    flooder->start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done)
            loop.quit();
    });
    check.start(20);
    loop.exec();
    flooder->wait();
    result.floodMs = clock.elapsed();
    // What is still queued is heard.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int connections = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    std::printf("channel flood of %d connections from one peer (aim: longest event-loop gap under 100 ms)\n",
                connections);
    for (const bool silent : {false, true}) {
        const Result r = Flood(connections, silent);
        std::printf("  %-28s flood %6lld ms, longest gap %4lld ms, calls to come forward %5d, request heard: %s\n",
                    silent ? "connect and say nothing" : "connect and close", static_cast<long long>(r.floodMs),
                    static_cast<long long>(r.longestGapMs), r.raised, r.requestHeard ? "yes" : "NO");
    }
    return 0;
}
