// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

// A fresh folder for one test, removed with it.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("pykora_test_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Names are UTF-8, as in the sources; a plain narrow string would not be read so on Windows.
    std::filesystem::path operator/(const std::string& name) const
    {
        return path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::filesystem::path TestData(const std::string& name)
{
    return std::filesystem::path(PYKORA_TEST_DATA) / name;
}

#include <functional>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Old 16-bit keywords that windows.h still defines, and tests use as names; and macros that
// would rename members of the window's platform seam.
#undef near
#undef far
#undef GetOpenFileName
#undef GetSaveFileName

// What tells one file from another with the same name: its file index.
inline unsigned long long FileIdentity(const std::filesystem::path& path)
{
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("no file to identify");
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!got)
        throw std::runtime_error("no file information");
    return (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Windows has no root that passes every check: the tests run as the user they are.
inline int AsUnprivilegedUser(const std::function<int()>& work)
{
    return work();
}

inline void GiveToUnprivilegedUser(const std::filesystem::path&) {}

// A regular file that cannot be read while this object lives: held open without sharing.
class UnreadableFile {
public:
    explicit UnreadableFile(const TempFolder& folder) : path_(folder / "locked.txt")
    {
        WriteBytes(path_, "x\r\n");
        handle_ = CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot lock the file");
    }
    ~UnreadableFile() { CloseHandle(handle_); }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

    operator const std::filesystem::path&() const { return path_; }
    std::string string() const { return path_.string(); }

private:
    std::filesystem::path path_;
    HANDLE handle_;
};

// Holds a file as a save that is writing it holds its temporary file: open, and not to be
// removed by anyone else while this object lives.
class SaveInProgress {
public:
    explicit SaveInProgress(const std::filesystem::path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr))
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot hold the file");
    }
    ~SaveInProgress() { CloseHandle(handle_); }
    SaveInProgress(const SaveInProgress&) = delete;
    SaveInProgress& operator=(const SaveInProgress&) = delete;

private:
    HANDLE handle_;
};

// Makes a file read-only for the life of the object. Windows has no read-only folder (the
// attribute means something else there): ok() is false for one.
class Unwritable {
public:
    explicit Unwritable(std::filesystem::path path) : path_(std::move(path))
    {
        const DWORD attributes = GetFileAttributesW(path_.c_str());
        ok_ = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
              SetFileAttributesW(path_.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
    }
    ~Unwritable()
    {
        if (ok_)
            SetFileAttributesW(path_.c_str(), GetFileAttributesW(path_.c_str()) & ~FILE_ATTRIBUTE_READONLY);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool ok() const { return ok_; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

#else
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// What tells one file from another with the same name: its inode.
inline unsigned long long FileIdentity(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("no file to identify");
    return info.st_ino;
}

// Holds a file as a save that is writing it holds its temporary file: open and locked, so
// that no other save takes it for a leftover while this object lives.
class SaveInProgress {
public:
    explicit SaveInProgress(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY))
    {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot hold the file");
    }
    ~SaveInProgress() { ::close(fd_); }
    SaveInProgress(const SaveInProgress&) = delete;
    SaveInProgress& operator=(const SaveInProgress&) = delete;

private:
    int fd_;
};

// The user and group tests switch to when they run as root: "nobody".
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// Runs work as a user without special rights and returns its result. Root passes every
// permission check, so then work runs in a child process as kOtherUser; a normal user runs
// it at once. Results of 90 and above are reserved for a failed switch or a crash.
inline int AsUnprivilegedUser(const std::function<int()>& work)
{
    if (geteuid() != 0)
        return work();
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0)
            _exit(90);
        _exit(work());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 91;
    return WEXITSTATUS(status);
}

// Hands a file or folder to the user AsUnprivilegedUser runs as (nothing to do for a normal
// user, who owns what it made).
inline void GiveToUnprivilegedUser(const std::filesystem::path& path)
{
    if (geteuid() == 0 && ::chown(path.c_str(), kOtherUser, kOtherGroup) != 0)
        throw std::runtime_error("chown failed");
}

// A path where a regular file exists that cannot be read: a file without read permission,
// or, for root (who reads every file), the memory file of the process.
inline std::filesystem::path UnreadableFile(const TempFolder& folder)
{
    if (geteuid() == 0)
        return "/proc/self/mem";
    const auto path = folder / "locked.txt";
    WriteBytes(path, "x\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    return path;
}

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

// Makes a file or folder refuse writes for the life of the object: read-only for a normal
// user; immutable for root, who writes into read-only files and folders alike. A folder then
// takes no new file; a file cannot be written, replaced or removed. ok() tells whether it
// worked.
class Unwritable {
public:
    explicit Unwritable(std::filesystem::path path) : path_(std::move(path))
    {
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(path_, ec);
        if (geteuid() != 0) {
            using std::filesystem::perms;
            std::filesystem::permissions(path_,
                                         folder ? perms::owner_read | perms::owner_exec : perms::owner_read,
                                         std::filesystem::perm_options::replace, ec);
            ok_ = !ec;
            return;
        }
#ifdef __linux__
        ok_ = setImmutable(true, folder);
        folder_ = folder;
#endif
    }
    ~Unwritable()
    {
        if (geteuid() != 0) {
            std::error_code ec;
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            return;
        }
#ifdef __linux__
        if (ok_)
            setImmutable(false, folder_);
#endif
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    bool ok() const { return ok_; }

private:
#ifdef __linux__
    bool setImmutable(bool on, bool folder)
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | (folder ? O_DIRECTORY : 0));
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    bool folder_ = false;
#endif

    std::filesystem::path path_;
    bool ok_ = false;
};

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>

// A tiny tmpfs of a test's own, where a full disk and a lack of inodes are real. It is
// mounted in a mount namespace of the test process's own, so it goes with the process
// whatever happens to the test. ok() is false where mounting is not allowed (not root, or a
// container that forbids it).
class TinyDisk {
public:
    // options as for mount -o: "size=64k", "size=1m,nr_inodes=4".
    TinyDisk(std::filesystem::path where, std::string options)
        : path_(std::move(where)), options_(std::move(options))
    {
        if (geteuid() != 0 || !PrivateMounts())
            return;
        std::error_code ec;
        std::filesystem::create_directories(path_, ec);
        ok_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options_.c_str()) == 0;
    }
    ~TinyDisk()
    {
        if (ok_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool ok() const { return ok_; }
    const std::filesystem::path& path() const { return path_; }

    // Takes every free block with a file of root's.
    void FillBlocks() const
    {
        const int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            throw std::runtime_error("no filler file");
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // The last partial page as well.
        while (::write(fd, "f", 1) > 0) {
        }
        ::close(fd);
    }
    // Takes every free inode with empty files.
    void FillInodes() const
    {
        for (int i = 0;; ++i) {
            const int fd = ::open((path_ / ("inode" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT, 0600);
            if (fd < 0)
                return;
            ::close(fd);
        }
    }
    bool MakeReadOnly() const
    {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
    }

private:
    // Mounts made from here on are seen by this process and its children alone.
    static bool PrivateMounts()
    {
        static const bool done =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return done;
    }

    std::filesystem::path path_;
    std::string options_;
    bool ok_ = false;
};
#endif
#endif

using UnwritableFolder = Unwritable;
using UnwritableFile = Unwritable;
