#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace pykora {

// Lets one copy of the program run per user session. The first copy holds a lock file in a
// folder of the user's own and listens on a local socket named like it; a later copy finds
// the lock held by that live copy, asks it to come to the front and ends. A lock that names
// no live copy (one that crashed, or a file cut short or spoilt) is stale: the next start
// replaces it and keeps the check. Only trouble with the folder itself (it cannot be made
// or written) makes the program run without the check, never keeps the user from starting.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Start {
        Alone,           // this copy holds the lock and listens for later ones
        AlreadyRunning,  // a live copy holds the lock
        Unguarded,       // no lock could be taken; Problem() says why
    };

    // The lock lives in UserFolder() under SessionName().
    explicit SingleInstance(QObject* parent = nullptr);
    // The lock lives in the given folder under SessionName().
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    // The lock lives in the given folder under the given name.
    SingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    Start Acquire();
    // Asks the running copy to show itself.
    void NotifyRunning();
    QString Problem() const { return problem_; }

    QString LockPath() const;
    // The name the running copy listens on: a socket in the folder on Unix; a pipe name on
    // Windows, where pipes are one namespace for the whole machine.
    QString ServerName() const;

    // Unix: the runtime folder, else a folder in the user's cache made with access for the
    // user alone; never the shared temporary folder, where another user could plant a lock
    // file. Windows: the program's folder in the user's local (not roaming) application data.
    // Empty when none can be had.
    static QString UserFolder();

    // What the lock and the server of this user's session are called: "pykora" on Unix,
    // where the folder is the user's own; on Windows SessionName(user, session) of the
    // process's user and session.
    static QString SessionName();
    // "pykora-", a hash of the user (a SID, or a user name; case does not count, as on
    // Windows), "-" and the session number: a name for a file and a pipe that differs
    // between two users of one machine and between two sessions of one user.
    static QString SessionName(const QString& user, quint32 session);

signals:
    void activationRequested();

private:
    QString folder_;
    QString name_;
    QString problem_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace pykora
