// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/SingleInstance.h"

#include "program/InstanceLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <sddl.h>
#elif defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace pykora {

namespace {

#ifdef Q_OS_UNIX
constexpr QFileDevice::Permissions kUserOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

// The runtime folder the session gave us. Qt checks that it is ours and private, but when
// it is not, falls back to a folder under the shared temporary one; that is not taken.
QString RuntimeFolder()
{
#if !defined(Q_OS_DARWIN)
    const QString given = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (given.isEmpty())
        return {};
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || QDir::cleanPath(runtime) != QDir::cleanPath(given))
        return {};
    return runtime;
#else
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
}

// A folder of our own in the user's cache, made or kept with access for the user alone.
QString PrivateCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {};
    if (!QDir().mkpath(QFileInfo(cache).absolutePath()))
        return {};
    QDir().mkdir(cache, kUserOnly);
    const QFileInfo info(cache);
    if (!info.isDir() || info.isSymLink())
        return {};
    if (info.ownerId() != static_cast<uint>(geteuid()))
        return {};
    if ((info.permissions() & kOthers) && !QFile::setPermissions(cache, kUserOnly))
        return {};
    return cache;
}
#endif

#ifdef Q_OS_WIN
// The user's SID, which no rename changes; the user name when the SID cannot be read.
QString CurrentUser()
{
    QString user;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            wchar_t* text = nullptr;
            if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
                user = QString::fromWCharArray(text);
                LocalFree(text);
            }
        }
        CloseHandle(token);
    }
    if (user.isEmpty()) {
        wchar_t name[257];
        DWORD length = static_cast<DWORD>(std::size(name));
        if (GetUserNameW(name, &length) && length > 0)
            user = QString::fromWCharArray(name, static_cast<int>(length - 1));
    }
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return user;
}
#endif

// How long a later copy rests between tries while the running copy cannot hear it yet.
constexpr unsigned long kRetryMs = 50;

// The request's lines and the running copy's answer.
const QByteArray kFirstLine = QByteArrayLiteral("pykora-request 1");
const QByteArray kTokenKey = QByteArrayLiteral("token ");
const QByteArray kFileKey = QByteArrayLiteral("file ");
const QByteArray kLastLine = QByteArrayLiteral("end");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

bool HasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t code = c.unicode();
        return code < 0x20 || (code >= 0x7f && code <= 0x9f);
    });
}

bool IsUsableToken(const QString& token)
{
    return !token.isEmpty() && token.size() <= SingleInstance::kMaxTokenLength && !HasControlCharacter(token);
}

bool IsUsablePath(const QString& path)
{
    return !path.isEmpty() && path.size() <= SingleInstance::kMaxPathLength && !HasControlCharacter(path) &&
           QDir::isAbsolutePath(path);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool IsUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// A percent-encoded value as UTF-8 text; nothing for any other byte, a broken escape or bytes
// that are not UTF-8.
std::optional<QString> DecodeValue(const QByteArray& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsUnreserved(c)) {
            bytes += c;
            continue;
        }
        if (c != '%' || i + 2 >= text.size())
            return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString value = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return value;
}

// Whether the process at the other end of the socket runs as this user. The socket's place
// and mode keep others out already; where the system tells the peer's user, it is checked too.
bool IsSameUser(LocalSocket& peer)
{
#if defined(Q_OS_LINUX)
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(peer.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
#elif defined(Q_OS_BSD4)
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(static_cast<int>(peer.socketDescriptor()), &user, &group) != 0)
        return false;
    return user == ::geteuid();
#else
    // Windows: the pipe's access list (UserAccessOption) admits this user alone.
    Q_UNUSED(peer);
    return true;
#endif
}

}  // namespace

QString SingleInstance::UserFolder()
{
#if defined(Q_OS_WIN)
    // Local, not roaming: a lock has no business following the user to another machine.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!local.isEmpty() && QDir().mkpath(local))
        return local;
    return {};
#elif defined(Q_OS_UNIX)
    const QString runtime = RuntimeFolder();
    if (!runtime.isEmpty() && QDir().mkpath(runtime))
        return runtime;
    return PrivateCacheFolder();
#else
    return {};
#endif
}

QString SingleInstance::SessionName()
{
#ifdef Q_OS_WIN
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        session = 0;
    return SessionName(CurrentUser(), session);
#else
    return QStringLiteral("pykora");
#endif
}

QString SingleInstance::SessionName(const QString& user, quint32 session)
{
    // Hashed: pipe names can be listed by every user of the machine, and a user name can hold
    // any character.
    const QByteArray hash =
        QCryptographicHash::hash(user.toCaseFolded().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("pykora-%1-%2").arg(QString::fromLatin1(hash)).arg(session);
}

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(UserFolder(), SessionName(), parent) {}

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : SingleInstance(folder, SessionName(), parent)
{
}

SingleInstance::SingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), folder_(folder), name_(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockPath() const
{
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(name_ + QStringLiteral(".lock"));
}

QString SingleInstance::ServerName() const
{
#ifdef Q_OS_WIN
    return name_;
#else
    if (folder_.isEmpty())
        return {};
    const QString path = QDir(folder_).filePath(name_ + QStringLiteral(".socket"));
#ifdef Q_OS_LINUX
    // A socket's path has room for about a hundred bytes. Past that, Linux offers a name of no
    // file, which every user could reach: the user's number and a hash of the path tell it
    // apart, and each end checks that the other is this user.
    if (static_cast<std::size_t>(QFile::encodeName(path).size()) >= sizeof(sockaddr_un::sun_path)) {
        const QByteArray hash =
            QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex().left(32);
        return QStringLiteral("@pykora-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(hash));
    }
#endif
    return path;
#endif
}

SingleInstance::Start SingleInstance::Acquire()
{
    if (folder_.isEmpty()) {
        problem_ = QStringLiteral("no folder of the user's own for the single-instance lock");
        return Start::Unguarded;
    }
    if (server_)
        return Start::Alone;
    if (!lock_)
        lock_ = std::make_unique<InstanceLock>(LockPath());
    switch (lock_->Take()) {
    case InstanceLock::Outcome::Held: return Start::AlreadyRunning;
    case InstanceLock::Outcome::Failed:
        problem_ = QStringLiteral("lock file %1: %2").arg(QDir::toNativeSeparators(LockPath()), lock_->Problem());
        return Start::Unguarded;
    case InstanceLock::Outcome::Taken: break;
    }
    return Listen();
}

SingleInstance::Start SingleInstance::Listen()
{
    const QString name = ServerName();
    LocalServer::removeServer(name);
    auto server = std::make_unique<LocalServer>(this);
    // Only this user may reach the running copy: on Unix the socket lives in a folder of the
    // user's own and is the user's alone, or each connection's user is checked; on Windows
    // the pipe admits the user alone.
    server->setSocketOptions(LocalServer::UserAccessOption);
    if (!server->listen(name)) {
        problem_ = QStringLiteral("later copies cannot reach this one at %1: %2")
                       .arg(QDir::toNativeSeparators(name), server->errorString());
        lock_->Release();
        return Start::Unguarded;
    }
    server_ = server.release();
    connect(server_, &LocalServer::newConnection, this, [this] {
        while (LocalSocket* peer = server_->nextPendingConnection())
            Hear(peer);
    });
    return Start::Alone;
}

struct SingleInstance::Hearing {
    QPointer<LocalSocket> peer;
    std::chrono::steady_clock::time_point since;
    QByteArray bytes;
    bool finished = false;  // answered, cut off or closed
};

bool SingleInstance::MakeRoom()
{
    if (static_cast<int>(hearings_.size()) < kMaxPeers)
        return true;
    // A later copy says everything at once; one that has said too little for a while is
    // likely no later copy at all, and gives its place to a new one.
    const std::shared_ptr<Hearing> oldest = hearings_.front();
    if (std::chrono::steady_clock::now() - oldest->since < slotHold_)
        return false;
    oldest->finished = true;
    hearings_.erase(hearings_.begin());
    if (oldest->peer) {
        oldest->peer->abort();
        oldest->peer->deleteLater();
    }
    return true;
}

void SingleInstance::Raise(const QString& file, const QString& token)
{
    // A bare call to come forward (a copy from before the requests) is one of a kind: many
    // at once, as from a peer that connects and closes in a loop, are one.
    if (file.isEmpty() && token.isEmpty()) {
        const auto now = std::chrono::steady_clock::now();
        if (lastBareRaise_ != std::chrono::steady_clock::time_point{} &&
            now - lastBareRaise_ < std::chrono::milliseconds(500))
            return;
        lastBareRaise_ = now;
    }
    emit activationRequested(file, token);
}

void SingleInstance::Hear(LocalSocket* peer)
{
    if (!IsSameUser(*peer) || !MakeRoom()) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    auto heard = std::make_shared<Hearing>();
    heard->peer = peer;
    heard->since = std::chrono::steady_clock::now();
    hearings_.push_back(heard);

    const auto done = [this, heard] {
        heard->finished = true;
        const auto at = std::find(hearings_.begin(), hearings_.end(), heard);
        if (at != hearings_.end())
            hearings_.erase(at);
    };
    const auto cutOff = [peer, done] {
        done();
        peer->abort();
        peer->deleteLater();
    };
    // A peer that says too little for too long is cut off, whatever state it is in.
    auto* timer = new QTimer(peer);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, peer, cutOff);
    timer->start(peerTimeout_);

    const auto read = [this, peer, heard, cutOff, done] {
        if (heard->finished) {
            peer->readAll();
            return;
        }
        // Never more than one byte past the limit is kept.
        heard->bytes += peer->read(kMaxMessageBytes + 1 - heard->bytes.size());
        if (heard->bytes.size() > kMaxMessageBytes)
            return cutOff();
        const QByteArray end = '\n' + kLastLine + '\n';
        const qsizetype at = heard->bytes.indexOf(end);
        if (at < 0)
            return;
        // Nothing may follow the end, and the whole must be well-formed.
        const std::optional<Request> request =
            at + end.size() == heard->bytes.size() ? DecodeRequest(heard->bytes) : std::nullopt;
        if (!request)
            return cutOff();
        done();
        peer->write(kAnswer);
        peer->disconnectFromServer();
        Raise(request->file, request->token);
    };
    const auto closed = [this, peer, heard, read, done] {
        // What came with the close.
        if (!heard->finished && peer->bytesAvailable() > 0)
            read();
        // A copy from before the requests connects and closes without a word.
        if (!heard->finished && heard->bytes.isEmpty())
            Raise(QString(), QString());
        done();
        peer->deleteLater();
    };
    connect(peer, &LocalSocket::readyRead, this, read);
    connect(peer, &LocalSocket::disconnected, this, closed);
    if (peer->bytesAvailable() > 0)
        read();
    // Gone before it was heard: its close has passed already.
    if (peer->state() == LocalSocket::UnconnectedState)
        closed();
}

SingleInstance::Sent SingleInstance::SendOnce(const QByteArray& message)
{
    // Served by an event loop of its own, not by blocking calls: the running copy may live in
    // this very process (a test), and Windows pipes do their work in the event loop.
    LocalSocket socket;
    QEventLoop loop;
    QByteArray answer;
    bool reached = false;
    bool stranger = false;
    bool over = false;
    const auto finish = [&] {
        over = true;
        loop.quit();
    };
    connect(&socket, &LocalSocket::connected, &loop, [&] {
        // Where anyone could have made the socket, the request goes to this user alone.
        if (!IsSameUser(socket)) {
            stranger = true;
            socket.abort();
            return finish();
        }
        reached = true;
        socket.write(message);
    });
    connect(&socket, &LocalSocket::readyRead, &loop, [&] {
        answer += socket.read(kAnswer.size() - answer.size());
        if (answer.size() == kAnswer.size())
            finish();
    });
    connect(&socket, &LocalSocket::disconnected, &loop, [&] {
        answer += socket.read(kAnswer.size() - answer.size());
        finish();
    });
    connect(&socket, &LocalSocket::errorOccurred, &loop, [&](LocalSocket::LocalSocketError error) {
        // The running copy closing after its answer is no failure; the answer is read above.
        if (error != LocalSocket::PeerClosedError)
            finish();
    });
    QTimer::singleShot(answerTimeout_, &loop, finish);
    socket.connectToServer(ServerName());
    // Connecting may fail, or end, before the loop runs.
    if (!over)
        loop.exec();
    if (socket.state() == LocalSocket::ConnectedState)
        socket.disconnectFromServer();
    if (answer == kAnswer)
        return Sent::Answered;
    // Not reached, or turned away without a word: worth another try while a copy runs.
    if (!stranger && (!reached || (answer.isEmpty() && socket.state() == LocalSocket::UnconnectedState)))
        return Sent::NotHeard;
    return Sent::NoAnswer;
}

SingleInstance::Handover SingleInstance::HandOver(const Request& request)
{
    Request sent = request;
    // The token is a courtesy: one that may not travel is left out, the request still goes.
    if (!IsUsableToken(sent.token))
        sent.token.clear();
    const QByteArray message = EncodeRequest(sent);
    if (message.isEmpty())
        return Handover::NoAnswer;
#ifdef Q_OS_WIN
    // Windows lets a program that was not started just now take the foreground only when the
    // one that has it allows it; this copy, started by the user, does.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    const auto deadline = std::chrono::steady_clock::now() + connectWait_;
    for (;;) {
        switch (SendOnce(message)) {
        case Sent::Answered: return Handover::Handed;
        case Sent::NoAnswer: return Handover::NoAnswer;
        case Sent::NotHeard: break;
        }
        if (folder_.isEmpty())
            return Handover::NoCopy;
        // Whether a copy still holds the lock: a look that takes it for a moment and lets go.
        {
            InstanceLock look(LockPath());
            switch (look.Take()) {
            case InstanceLock::Outcome::Taken: return Handover::NoCopy;
            case InstanceLock::Outcome::Failed: return Handover::NoAnswer;
            case InstanceLock::Outcome::Held: break;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Handover::NoAnswer;
        QThread::msleep(kRetryMs);
    }
}

SingleInstance::Outcome SingleInstance::StartOrHandOver(const Request& request)
{
    // Each round ends with this copy running or handing over, unless the lock changes hands
    // between the two looks; then the next round looks again.
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        switch (Acquire()) {
        case Start::Alone: return Outcome::Running;
        case Start::Unguarded: return Outcome::RunningUnguarded;
        case Start::AlreadyRunning: break;
        }
        switch (HandOver(request)) {
        case Handover::Handed: return Outcome::Handed;
        case Handover::NoAnswer: return Outcome::NoAnswer;
        case Handover::NoCopy: break;
        }
    }
    return Outcome::NoAnswer;
}

QByteArray SingleInstance::EncodeRequest(const Request& request)
{
    if ((!request.token.isEmpty() && !IsUsableToken(request.token)) ||
        (!request.file.isEmpty() && !IsUsablePath(request.file)))
        return {};
    QByteArray message = kFirstLine + '\n';
    if (!request.token.isEmpty())
        message += kTokenKey + request.token.toUtf8().toPercentEncoding() + '\n';
    if (!request.file.isEmpty())
        message += kFileKey + request.file.toUtf8().toPercentEncoding() + '\n';
    message += kLastLine + '\n';
    if (message.size() > kMaxMessageBytes)
        return {};
    return message;
}

std::optional<SingleInstance::Request> SingleInstance::DecodeRequest(const QByteArray& message)
{
    if (message.size() > kMaxMessageBytes || !message.endsWith('\n'))
        return std::nullopt;
    for (const char byte : message) {
        if (byte != '\n' && (byte < 0x20 || byte > 0x7e))
            return std::nullopt;
    }
    QList<QByteArray> lines = message.split('\n');
    lines.removeLast();  // after the last line end
    if (lines.size() < 2 || lines.front() != kFirstLine || lines.back() != kLastLine)
        return std::nullopt;
    Request request;
    qsizetype next = 1;
    const auto take = [&](const QByteArray& key, QString& value, bool (*usable)(const QString&)) {
        if (next >= lines.size() - 1 || !lines[next].startsWith(key))
            return true;  // not there, which is allowed
        const std::optional<QString> decoded = DecodeValue(lines[next].mid(key.size()));
        if (!decoded || !usable(*decoded))
            return false;
        value = *decoded;
        ++next;
        return true;
    };
    if (!take(kTokenKey, request.token, &IsUsableToken) || !take(kFileKey, request.file, &IsUsablePath))
        return std::nullopt;
    // Anything else, a key twice or out of order: not a request.
    if (next != lines.size() - 1)
        return std::nullopt;
    return request;
}

}  // namespace pykora
