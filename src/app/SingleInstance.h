#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace pykora {

// Lets one copy of the program run per user. The first copy holds a lock file in the
// user's runtime folder and listens on a local socket beside it; a later copy finds the
// lock held, asks the first to come to the front and ends. A copy that crashed leaves a
// stale lock that the next start takes over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy; it then listens for later copies.
    bool Acquire();
    // Asks the running copy to show itself.
    void NotifyRunning();

signals:
    void activationRequested();

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace pykora
