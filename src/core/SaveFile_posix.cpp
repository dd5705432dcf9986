// SPDX-License-Identifier: GPL-3.0-or-later
// The system's side of a save on Linux, macOS and the other POSIX systems.
#include "SaveFilePlatform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace pykora::save {

namespace {

int OpenNoFollow(const std::filesystem::path& path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all of bytes at offset; false with errno set when the system refuses.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset = 0)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Flushes the folder's entries, so that a rename that returned is also on the disk.
void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = OpenNoFollow(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    // Some file systems cannot flush a folder; the data itself was flushed already.
    ::fsync(fd);
    ::close(fd);
}

// Gives the new file the old one's owner, group and permission bits, as far as allowed.
void KeepOwnerAndMode(int fd, const Target& old)
{
    // The owner first: a change of owner clears set-user-ID bits that the mode then restores.
    if (::fchown(fd, old.owner, old.group) != 0) {
        // A user may still hand the file to one of their own groups.
        [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.group);
    }
    ::fchmod(fd, old.mode & 07777);
}

} // namespace

ErrorKind KindOf(int error)
{
    switch (error) {
    case 0:
        return ErrorKind::None;
    case EACCES:
    case EPERM:
        return ErrorKind::Permission;
    case ENOSPC:
        return ErrorKind::NoSpace;
    case EDQUOT:
        return ErrorKind::Quota;
    case EROFS:
        return ErrorKind::ReadOnly;
    case EIO:
        return ErrorKind::Device;
    case EMFILE:
    case ENFILE:
        return ErrorKind::TooManyFiles;
    default:
        return ErrorKind::Other;
    }
}

CreateProblem ProblemOf(int error, CreateFailure permission)
{
    CreateProblem problem;
    problem.systemError = error;
    if (error != 0)
        problem.systemText = std::generic_category().message(error);
    switch (error) {
    case 0:
        problem.failure = CreateFailure::Unknown;
        break;
    case EACCES:
    case EPERM:
        problem.failure = permission;
        break;
    case ENOSPC:
        problem.failure = CreateFailure::NoSpace;
        break;
    case EDQUOT:
        problem.failure = CreateFailure::Quota;
        break;
    case EROFS:
        problem.failure = CreateFailure::ReadOnlyDisk;
        break;
    case EIO:
        problem.failure = CreateFailure::DeviceError;
        break;
    case EMFILE:
    case ENFILE:
        problem.failure = CreateFailure::TooManyFiles;
        break;
    case ENOENT:
        problem.failure = CreateFailure::NoFolder;
        break;
    case ENOTDIR:
        problem.failure = CreateFailure::NotAFolder;
        break;
    case ENAMETOOLONG:
        problem.failure = CreateFailure::NameTooLong;
        break;
    case ELOOP:
        problem.failure = CreateFailure::LinkLoop;
        break;
    case EISDIR:
        problem.failure = CreateFailure::Folder;
        break;
    case EBUSY:
    case ETXTBSY:
        problem.failure = CreateFailure::InUse;
        break;
    default:
        problem.failure = CreateFailure::System;
        break;
    }
    return problem;
}

bool InspectTarget(Target& target, CreateProblem& why)
{
    struct stat info {};
    if (::stat(target.path.c_str(), &info) != 0) {
        target.exists = false;
        // Nothing there is fine; anything else (no access to the folder) fails at the write.
        return true;
    }
    target.exists = true;
    target.mode = info.st_mode;
    target.owner = info.st_uid;
    target.group = info.st_gid;
    if (!S_ISREG(info.st_mode)) {
        why.failure = S_ISDIR(info.st_mode) ? CreateFailure::Folder : CreateFailure::NotAFile;
        return false;
    }
    // The effective user's right, as the kernel decides it (ACLs and read-only mounts too).
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    why = ProblemOf(errno, CreateFailure::ReadOnlyFile);
    return false;
}

// A temporary file in use is locked by the save writing it, so only abandoned ones are taken.
void RemoveLeftovers(const Target& target)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(target.folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path candidate = it->path();
        if (!IsTemporaryNameFor(target.path, candidate.filename()))
            continue;
        const int fd = OpenNoFollow(candidate, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(candidate.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            ::unlink(candidate.c_str());
        ::close(fd);
    }
}

Replacement ReplaceThroughTemporary(const Target& target, std::string_view bytes, const SaveOptions& options)
{
    if (options.fault) {
        if (const int error = options.fault(SaveStep::CreateTemporary))
            return {Replacement::Refused, error};
    }
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TemporaryNameFor(target.path, RandomTag());
        // Private until the old file's bits are copied; a new file gets the usual mode
        // unless it is to stay private.
        fd = OpenNoFollow(temp, O_WRONLY | O_CREAT | O_EXCL, target.exists || options.privateNewFile ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {Replacement::Refused, errno};
        }
        // Held until the rename, so no other save takes this file for a leftover. One that
        // was taken for a leftover before the lock was had is gone again: try another name.
        struct stat info {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return {Replacement::Failed, 0};

    auto fail = [&](Replacement::Outcome outcome, int error) {
        ::unlink(temp.c_str());
        ::close(fd);
        return Replacement{outcome, error};
    };
    if (!WriteAllAt(fd, bytes))
        return fail(Replacement::Failed, errno);
    if (target.exists)
        KeepOwnerAndMode(fd, target);
    // The data reaches the disk before the name does, so a power loss leaves the old file or
    // the new one, never an empty one.
    if (::fsync(fd) != 0)
        return fail(Replacement::Failed, errno);
    if (::rename(temp.c_str(), target.path.c_str()) != 0) {
        const int error = errno;
        // A sticky folder lets the user make files but not replace another's: that is the
        // folder refusing, as a read-only one does.
        return fail(error == EPERM || error == EACCES ? Replacement::Refused : Replacement::Failed, error);
    }
    ::close(fd);
    SyncFolder(target.folder);
    return {Replacement::Done, 0};
}

// ---------------------------------------------------------------------------------------

InPlaceFile::InPlaceFile(const std::filesystem::path& path)
{
    // Non-blocking, so a FIFO put there meanwhile cannot hang the save; checked below.
    int fd = OpenNoFollow(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    error_ = fd < 0 ? errno : 0;
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    handle_ = fd;
}

InPlaceFile::~InPlaceFile()
{
    if (IsOpen())
        ::close(static_cast<int>(handle_));
}

bool InPlaceFile::IsOpen() const
{
    return handle_ >= 0;
}

bool InPlaceFile::ReadAll(std::string& bytes)
{
    const int fd = static_cast<int>(handle_);
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

InPlaceFile::Reservation InPlaceFile::Reserve(std::uint64_t size, int injected)
{
    const int fd = static_cast<int>(handle_);
    int error = injected;
    if (!error && size > 0) {
#if defined(__linux__)
        // Room for the whole new contents, holes of a sparse file included; the size and
        // bytes of the file stay as they are.
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0)
            error = errno;
#elif defined(__APPLE__)
        // Blocks past the end of the file, which keeps its size.
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            error = errno;
        } else if (size > static_cast<std::uint64_t>(info.st_size)) {
            fstore_t store{};
            store.fst_flags = F_ALLOCATEALL;
            store.fst_posmode = F_PEOFPOSMODE;
            store.fst_offset = 0;
            store.fst_length = static_cast<off_t>(size - static_cast<std::uint64_t>(info.st_size));
            if (::fcntl(fd, F_PREALLOCATE, &store) == -1)
                error = errno == EINVAL ? ENOTSUP : errno;
        }
#else
        (void)fd;
        error = ENOTSUP;
#endif
    }
    if (!error)
        return Reservation::Reserved;
    if (error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS)
        return Reservation::Unsupported;
    error_ = error;
    return Reservation::Failed;
}

bool InPlaceFile::Grow(std::uint64_t size)
{
    const int fd = static_cast<int>(handle_);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_ = errno;
        return false;
    }
    const off_t old = info.st_size;
    if (size <= static_cast<std::uint64_t>(old))
        return true;
#if defined(__APPLE__)
    // No posix_fallocate: zero bytes up to the new size take the room.
    const std::string zeros(std::size_t{1} << 16, '\0');
    std::uint64_t at = static_cast<std::uint64_t>(old);
    bool grown = true;
    while (grown && at < size) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, zeros.size()));
        grown = WriteAllAt(fd, std::string_view(zeros.data(), n), static_cast<off_t>(at));
        at += n;
    }
    const int error = grown ? 0 : errno;
#else
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
#endif
    if (error == 0)
        return true;
    error_ = error;
    // Whatever was added goes again.
    [[maybe_unused]] const int cut = ::ftruncate(fd, old);
    return false;
}

bool InPlaceFile::Rewrite(std::string_view bytes)
{
    const int fd = static_cast<int>(handle_);
    // Over the old bytes first, then the rest cut off: no more room than reserved.
    if (WriteAllAt(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0)
        return true;
    error_ = errno;
    return false;
}

} // namespace pykora::save
