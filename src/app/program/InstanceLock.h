// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

namespace pykora {

// The lock file that tells one running copy of the program from a later one. Its owner holds
// it for as long as it lives; the system lets go of it when the owner ends, however it ends,
// so a lock left by a crash never stops a start. The file names its owner (pid, program,
// machine, one line each), which a lock that the system could not hold still counts by.
//
// The way of holding it is the system's own: InstanceLock_posix.cpp and
// InstanceLock_windows.cpp.
class InstanceLock {
public:
    enum class Outcome {
        Taken,  // this process holds the lock now
        Held,   // a live copy of the program holds it
        Failed, // no lock can be had here; Problem() says why
    };

    explicit InstanceLock(const QString& path);
    // Lets go of the lock if held.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock unless a live copy holds it. Never blocks, whatever lies at the path:
    // anything there that is not a lock file of ours (a FIFO, a socket, a link, a spoilt or
    // stale file) is replaced. Two processes taking it at the same moment never both get it.
    Outcome Take();
    bool IsTaken() const;
    // Lets go of the lock; a later Take() takes it again.
    void Release();
    QString Problem() const { return problem_; }
    QString Path() const { return path_; }

private:
    struct Held;
    QString path_;
    QString problem_;
    std::unique_ptr<Held> held_;
};

namespace instance_lock {

// What the lock file says about its owner: "PID\nPROGRAM\nMACHINE\n".
QByteArray OwnerText();
// The owner's process number when the text names one in whole (a first line ended by a line
// end, all digits, above zero); 0 otherwise.
qint64 OwnerOf(const QByteArray& text);
// The file name of the program a live process runs; empty when the process is gone or the
// system does not tell (another user's process).
QString ProgramOfProcess(qint64 pid);
// Whether the text names a live process, not this one, that runs this very program.
bool NamesLiveCopy(const QByteArray& text);

}  // namespace instance_lock

}  // namespace pykora
