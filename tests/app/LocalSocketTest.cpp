// SPDX-License-Identifier: GPL-3.0-or-later
// The Unix channel between copies of the program: a connection carries every byte in order,
// whatever the socket's buffers hold, and keeps what arrived before a close; failures are
// told at once; the socket file is the user's alone and goes with the server.
#include "platform/LocalSocket.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

using pykora::LocalServer;
using pykora::LocalSocket;

namespace {

QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

}  // namespace

class LocalSocketTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Name() const { return dir_.filePath(QStringLiteral("channel.socket")); }

    // A server and the far end of one connection to it.
    struct Pair {
        LocalServer server;
        LocalSocket client;
        LocalSocket* far = nullptr;
    };
    std::unique_ptr<Pair> Connected()
    {
        auto pair = std::make_unique<Pair>();
        if (!pair->server.listen(Name()))
            return nullptr;
        pair->client.connectToServer(Name());
        if (pair->client.state() != LocalSocket::ConnectedState)
            return nullptr;
        if (!QTest::qWaitFor([&] { return (pair->far = pair->server.nextPendingConnection()) != nullptr; }, 3000))
            return nullptr;
        return pair;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Far more than the socket's buffers hold, written at once and closed at once: the close
    // waits for the last byte, and every byte arrives in order.
    void aLongMessageArrivesWholeBeforeTheClose()
    {
        auto pair = Connected();
        QVERIFY(pair);
        const QByteArray sent = Pattern(8 * 1024 * 1024 + 13);
        QCOMPARE(pair->client.write(sent), sent.size());
        QVERIFY(pair->client.bytesToWrite() > 0);
        pair->client.disconnectFromServer();
        QCOMPARE(pair->client.state(), LocalSocket::ClosingState);

        QByteArray received;
        bool closed = false;
        connect(pair->far, &LocalSocket::readyRead, this, [&] { received += pair->far->readAll(); });
        connect(pair->far, &LocalSocket::disconnected, this, [&] { closed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
        received += pair->far->readAll();
        QCOMPARE(received.size(), sent.size());
        QVERIFY(received == sent);
        QCOMPARE(pair->client.state(), LocalSocket::UnconnectedState);
        QCOMPARE(pair->client.bytesToWrite(), 0);
    }

    // A few bytes and the close come together: they can still be read once the close is told.
    void bytesThatCameWithTheCloseAreKept()
    {
        auto pair = Connected();
        QVERIFY(pair);
        bool closed = false;
        qint64 availableAtClose = -1;
        connect(pair->far, &LocalSocket::disconnected, this, [&] {
            closed = true;
            availableAtClose = pair->far->bytesAvailable();
        });
        pair->client.write("ok\n");
        pair->client.disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(closed, 3000);
        QCOMPARE(availableAtClose, 3);
        QCOMPARE(pair->far->readAll(), QByteArray("ok\n"));
        QCOMPARE(pair->far->read(1), QByteArray());
        QCOMPARE(pair->far->write("late"), -1);
    }

    // The reader goes away in the middle of a long message: the writer's next send meets a
    // closed end, and the writer learns of it and lives (no broken-pipe signal ends it).
    void aWriterOutlivesAReaderThatLeaves()
    {
        auto pair = Connected();
        QVERIFY(pair);
        QSignalSpy gone(&pair->client, &LocalSocket::disconnected);
        pair->client.write(Pattern(8 * 1024 * 1024));
        QVERIFY(pair->client.bytesToWrite() > 0);
        pair->far->abort();
        pair->client.write("more");
        QCOMPARE(gone.count(), 1);
        QCOMPARE(pair->client.state(), LocalSocket::UnconnectedState);
        QCOMPARE(pair->client.bytesToWrite(), 0);
    }

    void failuresAreToldAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("no such socket") << QStringLiteral("missing.socket") << int(LocalSocket::ServerNotFoundError);
        QTest::newRow("a file, not a socket") << QStringLiteral("plain.txt") << int(LocalSocket::ConnectionRefusedError);
        QTest::newRow("a name too long for a socket")
            << QString(200, QLatin1Char('n')) << int(LocalSocket::ServerNotFoundError);
    }

    void failuresAreToldAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QFile plain(dir_.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        LocalSocket socket;
        QSignalSpy failed(&socket, &LocalSocket::errorOccurred);
        QSignalSpy connected(&socket, &LocalSocket::connected);
        socket.connectToServer(dir_.filePath(name));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.front().at(0).value<LocalSocket::LocalSocketError>(), LocalSocket::LocalSocketError(error));
        QCOMPARE(connected.count(), 0);
        QCOMPARE(socket.state(), LocalSocket::UnconnectedState);

        LocalServer server;
        if (name.size() > 100)
            QVERIFY(!server.listen(dir_.filePath(name)));
    }

    // The file is the user's alone while the server listens, and goes with it; a second
    // server cannot take a name that is taken.
    void theSocketFileIsTheUsersAloneAndGoesWithTheServer()
    {
        {
            LocalServer server;
            server.setSocketOptions(LocalServer::UserAccessOption);
            QVERIFY(server.listen(Name()));
            struct stat info = {};
            QCOMPARE(::lstat(QFile::encodeName(Name()).constData(), &info), 0);
            QVERIFY(S_ISSOCK(info.st_mode));
            QCOMPARE(info.st_mode & 0777, mode_t(0600));

            LocalServer second;
            QVERIFY(!second.listen(Name()));
            QVERIFY(server.isListening());
        }
        QVERIFY(!QFileInfo::exists(Name()));
        // A file left by a server that died is removed, and the name can be taken again.
        QFile left(Name());
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        QVERIFY(LocalServer::removeServer(Name()));
        LocalServer again;
        QVERIFY(again.listen(Name()));
    }
};

QTEST_GUILESS_MAIN(LocalSocketTest)
#include "LocalSocketTest.moc"
