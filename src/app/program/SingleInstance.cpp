// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QStringDecoder>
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
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(Q_OS_DARWIN)
#include <libproc.h>
#endif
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

bool IsPid(qint64 pid)
{
#ifdef Q_OS_WIN
    return pid > 0 && pid <= std::numeric_limits<DWORD>::max();
#else
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max();
#endif
}

// The file name of the program a live process runs; empty when the process is gone or the
// system does not tell (another user's process).
QString ProgramOfProcess(qint64 pid)
{
    if (!IsPid(pid))
        return {};
#if defined(Q_OS_WIN)
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return {};
    QString program;
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code) && code == STILL_ACTIVE) {
        std::vector<wchar_t> path(32768);
        DWORD length = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(process, 0, path.data(), &length))
            program = QFileInfo(QDir::fromNativeSeparators(
                                    QString::fromWCharArray(path.data(), static_cast<int>(length))))
                          .fileName()
                          .toCaseFolded();
    }
    CloseHandle(process);
    return program;
#elif defined(Q_OS_LINUX)
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program replaced while it runs (an upgrade) is still the same program.
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return QFileInfo(path).fileName();
#elif defined(Q_OS_DARWIN)
    char path[PROC_PIDPATHINFO_MAXSIZE];
    if (proc_pidpath(static_cast<int>(pid), path, sizeof path) <= 0)
        return {};
    return QFileInfo(QFile::decodeName(path)).fileName();
#else
    return {};
#endif
}

// Whether the lock names a live process that runs this program.
bool NamesLiveCopy(const QLockFile& lock)
{
    qint64 pid = 0;
    // A process that has ended, or another user's, tells no program.
    if (!lock.getLockInfo(&pid, nullptr, nullptr))
        return false;
    // This very process has not taken the lock: it names an earlier process whose number
    // has come round again (after a restart, or under Wine), and is stale.
    if (pid == QCoreApplication::applicationPid())
        return false;
    const QString program = ProgramOfProcess(pid);
    return !program.isEmpty() && program == ProgramOfProcess(QCoreApplication::applicationPid());
}

// Whether a process has the lock file open as its owner: QLockFile keeps it locked against
// others (Unix) or open for writing and not to be shared (Windows) until its owner ends.
bool IsHeldOpen(const QString& path)
{
#if defined(Q_OS_WIN)
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                              GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
#elif defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
#else
    Q_UNUSED(path);
    return false;
#endif
}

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

QString LockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::LockFailedError: return QStringLiteral("it names no running copy and cannot be replaced");
    case QLockFile::PermissionError: return QStringLiteral("no permission to create it");
    default: return QStringLiteral("it cannot be created or written");
    }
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
    return folder_.isEmpty() ? QString() : QDir(folder_).filePath(name_ + QStringLiteral(".socket"));
#endif
}

SingleInstance::Start SingleInstance::Acquire()
{
    if (folder_.isEmpty()) {
        problem_ = QStringLiteral("no folder of the user's own for the single-instance lock");
        return Start::Unguarded;
    }
    const QString lockPath = LockPath();
    lock_ = std::make_unique<QLockFile>(lockPath);
    // Never stale by age while its owner lives; a dead owner's lock is taken over.
    lock_->setStaleLockTime(0);
    // A stale lock is replaced and the lock taken again; another copy starting at the same
    // moment may win that race, which the next round sees.
    constexpr int kRounds = 3;
    bool locked = false;
    for (int round = 0; round < kRounds; ++round) {
        if (lock_->tryLock(0)) {
            locked = true;
            break;
        }
        if (lock_->error() != QLockFile::LockFailedError)
            break;
        // A copy that runs, or one that is just writing its lock and so names no one yet.
        if (IsHeldOpen(lockPath) || NamesLiveCopy(*lock_))
            return Start::AlreadyRunning;
        // Stale: left by a crash, cut short, or spoilt. Qt refuses to remove a lock that its
        // owner still holds, so a copy that took it a moment ago keeps it.
        if (!lock_->removeStaleLockFile() && QFileInfo::exists(lockPath)) {
            if (IsHeldOpen(lockPath))
                return Start::AlreadyRunning;
            break;  // a folder of that name, a file that may not be removed
        }
    }
    if (!locked) {
        problem_ = QStringLiteral("lock file %1: %2")
                       .arg(QDir::toNativeSeparators(lockPath), LockErrorText(lock_->error()));
        lock_.reset();
        return Start::Unguarded;
    }

    const QString name = ServerName();
    LocalServer::removeServer(name);
    server_ = new LocalServer(this);
    // Only this user may reach the running copy: on Unix the socket lives in a folder of the
    // user's own and is the user's alone; on Windows the pipe admits the user alone.
    server_->setSocketOptions(LocalServer::UserAccessOption);
    if (server_->listen(name)) {
        connect(server_, &LocalServer::newConnection, this, [this] {
            while (LocalSocket* peer = server_->nextPendingConnection())
                Hear(peer);
        });
    }
    return Start::Alone;
}

void SingleInstance::Hear(LocalSocket* peer)
{
    if (peers_ >= kMaxPeers || !IsSameUser(*peer)) {
        peer->abort();
        peer->deleteLater();
        return;
    }
    ++peers_;
    connect(peer, &QObject::destroyed, this, [this] { --peers_; });

    struct Heard {
        QByteArray bytes;
        bool finished = false;  // answered, cut off or closed
    };
    auto heard = std::make_shared<Heard>();
    const auto cutOff = [peer, heard] {
        heard->finished = true;
        peer->abort();
        peer->deleteLater();
    };
    // A peer that says too little for too long is cut off, whatever state it is in.
    auto* timer = new QTimer(peer);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, peer, cutOff);
    timer->start(peerTimeout_);

    const auto read = [this, peer, heard, cutOff] {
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
        heard->finished = true;
        peer->write(kAnswer);
        peer->disconnectFromServer();
        emit activationRequested(request->file, request->token);
    };
    const auto closed = [this, peer, heard, read] {
        // What came with the close.
        if (!heard->finished && peer->bytesAvailable() > 0)
            read();
        // A copy from before the requests connects and closes without a word.
        if (!heard->finished && heard->bytes.isEmpty())
            emit activationRequested(QString(), QString());
        heard->finished = true;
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

bool SingleInstance::NotifyRunning(const Request& request)
{
    Request sent = request;
    // The token is a courtesy: one that may not travel is left out, the request still goes.
    if (!IsUsableToken(sent.token))
        sent.token.clear();
    const QByteArray message = EncodeRequest(sent);
    if (message.isEmpty())
        return false;
#ifdef Q_OS_WIN
    // Windows lets a program that was not started just now take the foreground only when the
    // one that has it allows it; this copy, started by the user, does.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    // Served by an event loop of its own, not by blocking calls: the running copy may live in
    // this very process (a test), and Windows pipes do their work in the event loop.
    LocalSocket socket;
    QEventLoop loop;
    QByteArray answer;
    bool over = false;
    const auto finish = [&] {
        over = true;
        loop.quit();
    };
    connect(&socket, &LocalSocket::connected, &loop, [&] { socket.write(message); });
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
    return answer == kAnswer;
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
