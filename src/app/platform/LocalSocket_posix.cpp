// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalSocket.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pykora {

namespace {

// What one wake-up reads at most, so that a peer that floods cannot hold the event loop.
constexpr qint64 kReadPerWake = 256 * 1024;
// How long a server that ran out of descriptors rests before it accepts again.
constexpr int kRestAfterExhaustionMs = 100;

// How many connections one wake-up takes at most, so that a flood of them cannot hold the
// event loop; the rest wake it again at its next turn.
constexpr int kAcceptPerWake = 16;

struct Address {
    sockaddr_un address = {};
    socklen_t size = 0;
    bool abstract = false;
};

std::optional<Address> AddressOf(const QString& name)
{
    Address result;
    result.address.sun_family = AF_UNIX;
    QByteArray path;
#ifdef __linux__
    // An abstract name: a leading zero byte, then the name, its length counted exactly.
    if (name.startsWith(QLatin1Char('@'))) {
        result.abstract = true;
        path = '\0' + name.mid(1).toUtf8();
    }
#endif
    if (!result.abstract)
        path = QFile::encodeName(name);
    if (path.size() <= (result.abstract ? 1 : 0) ||
        static_cast<std::size_t>(path.size()) >= sizeof result.address.sun_path)
        return std::nullopt;
    std::memcpy(result.address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    result.size = result.abstract
                      ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<std::size_t>(path.size()))
                      : static_cast<socklen_t>(sizeof result.address);
    return result;
}

#ifndef __linux__
// Where a socket cannot be made so at once: closed on exec, never blocking, and never
// raising SIGPIPE when the other end is gone.
int Ready(int fd)
{
    if (fd >= 0) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
#ifdef SO_NOSIGPIPE
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    }
    return fd;
}
#endif

// A stream socket that is closed on exec and never blocks; -1 on failure, errno set.
int NewSocket()
{
#ifdef __linux__
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
#else
    return Ready(::socket(AF_UNIX, SOCK_STREAM, 0));
#endif
}

int AcceptOne(int server)
{
#ifdef __linux__
    return ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
#else
    return Ready(::accept(server, nullptr, nullptr));
#endif
}

ssize_t SendSome(int fd, const char* data, std::size_t size)
{
#ifdef MSG_NOSIGNAL
    return ::send(fd, data, size, MSG_NOSIGNAL);
#else
    return ::send(fd, data, size, 0);  // SO_NOSIGPIPE is set on the socket instead
#endif
}

}  // namespace

LocalSocket::LocalSocket(QObject* parent) : QIODevice(parent) {}

LocalSocket::~LocalSocket()
{
    Shut(false);
}

void LocalSocket::connectToServer(const QString& name)
{
    if (state_ != UnconnectedState)
        return;
    const std::optional<Address> address = AddressOf(name);
    if (!address)
        return Fail(ServerNotFoundError, ENAMETOOLONG);
    const int fd = NewSocket();
    if (fd < 0)
        return Fail(SocketResourceError, errno);
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->size);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int code = errno;
        ::close(fd);
        switch (code) {
        case ENOENT:
        case ENOTDIR: return Fail(ServerNotFoundError, code);
        case ECONNREFUSED:
        case EAGAIN: return Fail(ConnectionRefusedError, code);
        case EACCES:
        case EPERM: return Fail(SocketAccessError, code);
        default: return Fail(UnknownSocketError, code);
        }
    }
    Adopt(fd);
    emit connected();
}

void LocalSocket::Adopt(int fd)
{
    fd_ = fd;
    state_ = ConnectedState;
    inbox_.clear();
    outbox_.clear();
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    reader_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, &LocalSocket::Receive);
    writer_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Write, this);
    writer_->setEnabled(false);
    connect(writer_, &QSocketNotifier::activated, this, &LocalSocket::Send);
}

void LocalSocket::Receive()
{
    if (fd_ < 0)
        return;
    bool ended = false;
    qint64 got = 0;
    char chunk[16384];
    while (got < kReadPerWake) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            inbox_.append(chunk, static_cast<qsizetype>(n));
            got += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more for now; else the other end closed, or the connection broke.
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    const QPointer<LocalSocket> alive(this);
    if (got > 0)
        emit readyRead();
    // The reader may have closed or dropped the socket meanwhile.
    if (alive && ended && fd_ >= 0)
        Shut(true);
}

void LocalSocket::Send()
{
    while (fd_ >= 0 && !outbox_.isEmpty()) {
        const ssize_t n = SendSome(fd_, outbox_.constData(), static_cast<std::size_t>(outbox_.size()));
        if (n > 0) {
            outbox_.remove(0, static_cast<qsizetype>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writer_->setEnabled(true);
            return;
        }
        // The other end is gone.
        Shut(true);
        return;
    }
    if (writer_)
        writer_->setEnabled(false);
    if (state_ == ClosingState)
        Shut(true);
}

qint64 LocalSocket::bytesAvailable() const
{
    return inbox_.size() + QIODevice::bytesAvailable();
}

qint64 LocalSocket::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, inbox_.size());
    if (n == 0)
        return fd_ < 0 ? -1 : 0;
    std::memcpy(data, inbox_.constData(), static_cast<std::size_t>(n));
    inbox_.remove(0, static_cast<qsizetype>(n));
    return n;
}

qint64 LocalSocket::writeData(const char* data, qint64 maxSize)
{
    if (state_ != ConnectedState) {
        setErrorString(QStringLiteral("the socket is not connected"));
        return -1;
    }
    outbox_.append(data, static_cast<qsizetype>(maxSize));
    Send();
    return maxSize;
}

void LocalSocket::disconnectFromServer()
{
    if (state_ != ConnectedState)
        return;
    state_ = ClosingState;
    Send();
}

void LocalSocket::abort()
{
    Shut(true);
}

void LocalSocket::close()
{
    abort();
    inbox_.clear();
    QIODevice::close();
}

void LocalSocket::Shut(bool tell)
{
    if (fd_ < 0)
        return;
    // The notifiers are stopped before their descriptor goes; they are deleted later, since
    // this may run inside one of their own signals.
    for (QSocketNotifier* notifier : {reader_, writer_}) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    reader_ = nullptr;
    writer_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    state_ = UnconnectedState;
    // What was not sent never will be; what arrived before the close can still be read.
    outbox_.clear();
    if (tell)
        emit disconnected();
}

void LocalSocket::Fail(LocalSocketError error, int code)
{
    setErrorString(QString::fromLocal8Bit(std::strerror(code)));
    emit errorOccurred(error);
}

LocalServer::LocalServer(QObject* parent) : QObject(parent) {}

LocalServer::~LocalServer()
{
    close();
}

bool LocalServer::removeServer(const QString& name)
{
    if (name.startsWith(QLatin1Char('@')))
        return true;  // an abstract name goes with its socket
    return QFile::remove(name);
}

bool LocalServer::listen(const QString& name)
{
    if (fd_ >= 0)
        return false;
    const auto fail = [this](int code) {
        error_ = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    const std::optional<Address> address = AddressOf(name);
    if (!address)
        return fail(ENAMETOOLONG);
    const int fd = NewSocket();
    if (fd < 0)
        return fail(errno);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->size) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    // Connecting takes write access to the file. The folder it lives in is the user's own
    // already; the file is made so too.
    if ((!address->abstract && options_ == UserAccessOption &&
         ::chmod(address->address.sun_path, S_IRUSR | S_IWUSR) != 0) ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int code = errno;
        if (!address->abstract)
            ::unlink(address->address.sun_path);
        ::close(fd);
        return fail(code);
    }
    fd_ = fd;
    error_.clear();
    path_ = name;
    notifier_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LocalServer::Accept);
    return true;
}

void LocalServer::close()
{
    if (fd_ < 0)
        return;
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    removeServer(path_);
    path_.clear();
    // Connections never taken are dropped; those taken belong to whoever took them.
    for (LocalSocket* socket : pending_)
        delete socket;
    pending_.clear();
}

LocalSocket* LocalServer::nextPendingConnection()
{
    if (pending_.empty())
        return nullptr;
    LocalSocket* socket = pending_.front();
    pending_.pop_front();
    return socket;
}

void LocalServer::Accept()
{
    for (int taken = 0; taken < kAcceptPerWake; ++taken) {
        const int fd = AcceptOne(fd_);
        if (fd >= 0) {
            auto* socket = new LocalSocket(this);
            socket->Adopt(fd);
            pending_.push_back(socket);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) {
            --taken;
            continue;
        }
        // Out of descriptors: the waiting connection would wake us at once, again and again.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            notifier_->setEnabled(false);
            QTimer::singleShot(kRestAfterExhaustionMs, this, [this] {
                if (notifier_)
                    notifier_->setEnabled(true);
            });
        }
        break;
    }
    if (!pending_.empty())
        emit newConnection();
}

}  // namespace pykora
