// SPDX-License-Identifier: GPL-3.0-or-later
// The lock as Windows holds it: QLockFile keeps the file open for writing and not to be
// shared until its owner ends. A file no one holds open that names no live copy is stale and
// replaced; Windows refuses to remove a file that its owner holds open, so a copy that took
// the lock a moment ago keeps it.
#include "program/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <limits>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pykora {

namespace {

// Whether a process has the lock file open as its owner.
bool IsHeldOpen(const QString& path)
{
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                              GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}

QByteArray ReadOwner(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

QString ErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::LockFailedError: return QStringLiteral("it names no running copy and cannot be replaced");
    case QLockFile::PermissionError: return QStringLiteral("no permission to create it");
    default: return QStringLiteral("it cannot be created or written");
    }
}

}  // namespace

struct InstanceLock::Held {
    std::unique_ptr<QLockFile> lock;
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
    auto lock = std::make_unique<QLockFile>(path_);
    // Never stale by age while its owner lives; a dead owner's lock is taken over.
    lock->setStaleLockTime(0);
    // A stale lock is replaced and the lock taken again; another copy starting at the same
    // moment may win that race, which the next round sees.
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        if (lock->tryLock(0)) {
            held_ = std::make_unique<Held>(Held{std::move(lock)});
            return Outcome::Taken;
        }
        if (lock->error() != QLockFile::LockFailedError)
            break;
        // A copy that runs, or one that is just writing its lock and so names no one yet.
        if (IsHeldOpen(path_) || instance_lock::NamesLiveCopy(ReadOwner(path_)))
            return Outcome::Held;
        // Stale: left by a crash, cut short, or spoilt.
        if (!lock->removeStaleLockFile() && QFileInfo::exists(path_)) {
            if (IsHeldOpen(path_))
                return Outcome::Held;
            break;  // a folder of that name, a file that may not be removed
        }
    }
    problem_ = ErrorText(lock->error());
    return Outcome::Failed;
}

void InstanceLock::Release()
{
    if (held_)
        held_->lock->unlock();
    held_.reset();
}

namespace instance_lock {

QString ProgramOfProcess(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<DWORD>::max())
        return {};
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return {};
    QString program;
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code) && code == STILL_ACTIVE) {
        std::vector<wchar_t> path(32768);
        DWORD length = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(process, 0, path.data(), &length))
            program = QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(path.data(), static_cast<int>(length))))
                          .fileName()
                          .toCaseFolded();
    }
    CloseHandle(process);
    return program;
}

}  // namespace instance_lock

}  // namespace pykora
