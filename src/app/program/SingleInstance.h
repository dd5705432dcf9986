#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace pykora {

// Lets one copy of the program run per user. The first copy holds a lock file in a folder
// of the user's own and listens on a local socket beside it; a later copy finds the lock
// held by that live copy, asks it to come to the front and ends. A copy that crashed leaves
// a stale lock that the next start takes over. Any other trouble with the lock never keeps
// the user from starting the program: it then runs without the check.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Start {
        Alone,           // this copy holds the lock and listens for later ones
        AlreadyRunning,  // a live copy holds the lock
        Unguarded,       // no lock could be taken; Problem() says why
    };

    // The lock lives in UserFolder().
    explicit SingleInstance(QObject* parent = nullptr);
    // The lock lives in the given folder.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    Start Acquire();
    // Asks the running copy to show itself.
    void NotifyRunning();
    QString Problem() const { return problem_; }

    // The runtime folder, else a folder in the user's cache made with access for the user
    // alone; never the shared temporary folder, where another user could plant a lock file.
    // Empty when neither can be had.
    static QString UserFolder();

signals:
    void activationRequested();

private:
    QString folder_;
    QString problem_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace pykora
