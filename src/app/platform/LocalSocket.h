// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The channel between the running copy and a later one: a local socket that only the user's
// own processes reach. On Windows it is Qt's, a named pipe. On Unix it is a Unix domain socket
// of our own, with the part of Qt's interface the single-instance check uses: Qt's local
// sockets live in Qt Network, whose libraries (Kerberos among them) every start would load
// before the window could show, for a socket that a few system calls make.

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QLocalServer>
#include <QLocalSocket>

namespace pykora {
using LocalServer = QLocalServer;
using LocalSocket = QLocalSocket;
}  // namespace pykora

#else

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>

#include <deque>

class QSocketNotifier;

namespace pykora {

// One end of a connection: a sequential device whose bytes can still be read after the other
// end has closed.
class LocalSocket : public QIODevice {
    Q_OBJECT

public:
    enum LocalSocketError {
        ConnectionRefusedError,
        PeerClosedError,
        ServerNotFoundError,
        SocketAccessError,
        SocketResourceError,
        UnknownSocketError,
    };
    Q_ENUM(LocalSocketError)
    enum LocalSocketState { UnconnectedState, ConnectedState, ClosingState };
    Q_ENUM(LocalSocketState)

    explicit LocalSocket(QObject* parent = nullptr);
    ~LocalSocket() override;

    // Connects at once or fails at once: connected() or errorOccurred() is emitted before
    // this returns. A server whose queue is full counts as refusing.
    void connectToServer(const QString& name);
    // Closes once what was written has gone; disconnected() follows.
    void disconnectFromServer();
    // Closes now and drops what was not sent yet; disconnected() follows if it was connected.
    void abort();

    LocalSocketState state() const { return state_; }
    qintptr socketDescriptor() const { return fd_; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override { return outbox_.size(); }
    void close() override;

signals:
    void connected();
    void disconnected();
    void errorOccurred(pykora::LocalSocket::LocalSocketError error);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    friend class LocalServer;
    // Takes a connected descriptor over.
    void Adopt(int fd);
    void Receive();
    void Send();
    // Closes the descriptor; tells of it when asked and it was connected.
    void Shut(bool tell);
    void Fail(LocalSocketError error, int code);

    int fd_ = -1;
    LocalSocketState state_ = UnconnectedState;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    QByteArray inbox_;
    QByteArray outbox_;
};

// Listens on a socket file; each connection waits in a queue until it is taken. A name that
// begins with '@' is, on Linux, an abstract socket: a name of no file, which any user may
// reach, so the server checks who connects.
class LocalServer : public QObject {
    Q_OBJECT

public:
    enum SocketOption { NoOptions = 0, UserAccessOption = 1 };

    explicit LocalServer(QObject* parent = nullptr);
    ~LocalServer() override;

    // Removes a socket file left by a server that is gone.
    static bool removeServer(const QString& name);
    // Why listen() failed.
    QString errorString() const { return error_; }
    // UserAccessOption: the socket file is the user's alone.
    void setSocketOptions(SocketOption options) { options_ = options; }
    bool listen(const QString& name);
    bool isListening() const { return fd_ >= 0; }
    void close();
    // The oldest waiting connection, a child of the server; nullptr when none waits.
    LocalSocket* nextPendingConnection();

signals:
    void newConnection();

private:
    void Accept();

    int fd_ = -1;
    QString path_;
    QString error_;
    SocketOption options_ = NoOptions;
    QSocketNotifier* notifier_ = nullptr;
    std::deque<LocalSocket*> pending_;
};

}  // namespace pykora

#endif
