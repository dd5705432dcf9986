/*
 * Holds a per-user lock file and, once it is held, a local server beside it. A later copy that
 * cannot take the lock connects to that server instead, and each connection makes the holder emit
 * activationRequested. No data is exchanged; connecting is the whole message.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace pykora {

namespace {

QString ServerName(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("pykora.socket"));
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // RuntimeLocation can be empty, so the temporary folder is used.
    if (folder_.isEmpty())
        folder_ = QDir::tempPath();
    QDir().mkpath(folder_);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Acquire()
{
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QStringLiteral("pykora.lock")));
    // Never stale by age while its owner lives; a dead owner's lock is taken over.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0))
        return false;

    const QString name = ServerName(folder_);
    // Removes a socket file a crashed copy left behind, which would otherwise make listen fail.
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
    return true;
}

void SingleInstance::NotifyRunning()
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(folder_));
    // Waits at most one second; when no copy listens, nothing happens.
    if (socket.waitForConnected(1000))
        socket.disconnectFromServer();
}

}  // namespace pykora
