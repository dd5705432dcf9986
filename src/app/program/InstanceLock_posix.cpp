// SPDX-License-Identifier: GPL-3.0-or-later
// The lock as Unix holds it: flock() on a file of the user's own folder. The system lets go of
// it when its owner ends; the owner removes the file on the way out while it still holds it,
// and a taker checks that the file it locked is still the one at the path.
#include "program/InstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(Q_OS_DARWIN)
#include <libproc.h>
#endif

namespace pykora {

namespace {

// What a lock file holds at most: its owner's three short lines.
constexpr qsizetype kMaxOwnerText = 4096;

QByteArray ReadOwner(int fd)
{
    QByteArray text(kMaxOwnerText, Qt::Uninitialized);
    ssize_t n;
    do
        n = ::pread(fd, text.data(), static_cast<std::size_t>(text.size()), 0);
    while (n < 0 && errno == EINTR);
    text.truncate(n > 0 ? static_cast<qsizetype>(n) : 0);
    return text;
}

QString ErrorText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
    case EROFS: return QStringLiteral("no permission to create it");
    case EISDIR: return QStringLiteral("a folder of that name is in the way");
    default: return QString::fromLocal8Bit(std::strerror(code));
    }
}

}  // namespace

struct InstanceLock::Held {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

InstanceLock::InstanceLock(const QString& path) : path_(path) {}

InstanceLock::~InstanceLock()
{
    Release();
}

bool InstanceLock::IsTaken() const
{
    return held_ != nullptr;
}

InstanceLock::Outcome InstanceLock::Take()
{
    if (held_)
        return Outcome::Taken;
    problem_.clear();
    const QByteArray name = QFile::encodeName(path_);
    // Each round either takes the lock, finds it held, or clears something out of the way.
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        // Never blocks, not even on a FIFO, and never follows a link.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                              S_IRUSR | S_IWUSR);
        if (fd < 0) {
            const int code = errno;
            if (code == EINTR)
                continue;
            // A link, a socket or a device: not a lock of ours, and replaced.
            if ((code == ELOOP || code == ENXIO || code == EOPNOTSUPP || code == ETXTBSY) &&
                ::unlink(name.constData()) == 0)
                continue;
            problem_ = ErrorText(code);
            return Outcome::Failed;
        }
        struct stat opened = {};
        if (::fstat(fd, &opened) != 0) {
            problem_ = ErrorText(errno);
            ::close(fd);
            return Outcome::Failed;
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            if (::unlink(name.constData()) == 0)
                continue;
            problem_ = QStringLiteral("something that is not a file is in the way and cannot be removed");
            return Outcome::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK)
                return Outcome::Held;
            if (code == EINTR)
                continue;
            problem_ = ErrorText(code);
            return Outcome::Failed;
        }
        // Its last owner may have removed the file between our open and our lock: a lock on a
        // file no later copy can find is no lock.
        struct stat now = {};
        if (::stat(name.constData(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        // A copy on a file system that could not lock it still names itself in the file.
        if (instance_lock::NamesLiveCopy(ReadOwner(fd))) {
            ::close(fd);
            return Outcome::Held;
        }
        // Only for whoever looks: the lock holds without the text, so a full disk is no matter.
        const QByteArray owner = instance_lock::OwnerText();
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written =
                ::pwrite(fd, owner.constData(), static_cast<std::size_t>(owner.size()), 0);
        }
        held_ = std::make_unique<Held>(Held{fd, opened.st_dev, opened.st_ino});
        return Outcome::Taken;
    }
    problem_ = QStringLiteral("it kept being replaced while it was taken");
    return Outcome::Failed;
}

void InstanceLock::Release()
{
    if (!held_)
        return;
    // Removed while still held, so that no one takes a file that is about to go.
    const QByteArray name = QFile::encodeName(path_);
    struct stat now = {};
    if (::stat(name.constData(), &now) == 0 && now.st_dev == held_->device && now.st_ino == held_->inode)
        ::unlink(name.constData());
    ::close(held_->fd);
    held_.reset();
}

namespace instance_lock {

QString ProgramOfProcess(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return {};
#if defined(Q_OS_LINUX)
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

}  // namespace instance_lock

}  // namespace pykora
