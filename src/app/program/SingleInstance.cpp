#include "program/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace pykora {

namespace {

QString ServerName(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("pykora.socket"));
}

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
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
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
#ifdef Q_OS_UNIX
    if (info.ownerId() != static_cast<uint>(geteuid()))
        return {};
#endif
    if ((info.permissions() & kOthers) && !QFile::setPermissions(cache, kUserOnly))
        return {};
    return cache;
}

QString LockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::LockFailedError: return QStringLiteral("held, but not by a running copy");
    case QLockFile::PermissionError: return QStringLiteral("no permission to create it");
    default: return QStringLiteral("it cannot be created or written");
    }
}

}  // namespace

QString SingleInstance::UserFolder()
{
    const QString runtime = RuntimeFolder();
    if (!runtime.isEmpty() && QDir().mkpath(runtime))
        return runtime;
    return PrivateCacheFolder();
}

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(UserFolder(), parent) {}

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), folder_(folder) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::Acquire()
{
    if (folder_.isEmpty()) {
        problem_ = QStringLiteral("no folder of the user's own for the single-instance lock");
        return Start::Unguarded;
    }
    const QString lockPath = QDir(folder_).filePath(QStringLiteral("pykora.lock"));
    lock_ = std::make_unique<QLockFile>(lockPath);
    // Never stale by age while its owner lives; a dead owner's lock is taken over.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        // Only a live copy that holds the lock stops this start. A lock file that names no
        // owner (an empty file, a folder), a read-only or full folder: run without the check.
        qint64 pid = 0;
        QString host;
        QString application;
        const QLockFile::LockError error = lock_->error();
        if (error == QLockFile::LockFailedError && lock_->getLockInfo(&pid, &host, &application) && pid > 0)
            return Start::AlreadyRunning;
        problem_ = QStringLiteral("lock file %1: %2").arg(QDir::toNativeSeparators(lockPath), LockErrorText(error));
        lock_.reset();
        return Start::Unguarded;
    }

    const QString name = ServerName(folder_);
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    // Only this user may ask the running copy to come forward.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(name)) {
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = server_->nextPendingConnection()) {
                peer->disconnectFromServer();
                peer->deleteLater();
                emit activationRequested();
            }
        });
    }
    return Start::Alone;
}

void SingleInstance::NotifyRunning()
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(folder_));
    if (socket.waitForConnected(1000))
        socket.disconnectFromServer();
}

}  // namespace pykora
