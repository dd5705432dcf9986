#include "TextFile.h"

#include "Errors.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace pykora {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

bool IsExistingFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

namespace {

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FileHandle OpenForReading(const std::filesystem::path& path)
{
#ifdef _WIN32
    return FileHandle(_wfopen(path.c_str(), L"rb"), &std::fclose);
#else
    return FileHandle(std::fopen(path.c_str(), "rb"), &std::fclose);
#endif
}

constexpr std::size_t kReadBlock = 1 << 16;

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path)
{
    const FileHandle file = OpenForReading(path);
    if (!file)
        throw FileOpenError(path);
    std::string bytes;
    std::array<char, kReadBlock> buffer;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        bytes.append(buffer.data(), got);
        if (got < buffer.size())
            break;
    }
    // A read error of the device is an open error for the user: the file cannot be read.
    if (std::ferror(file.get()))
        throw FileOpenError(path);
    return bytes;
}

std::vector<std::string> ReadTextLines(const std::filesystem::path& path)
{
    return SplitLines(ReadFileBytes(path));
}

void ReadLines(const std::filesystem::path& path, LineSink& sink)
{
    const FileHandle file = OpenForReading(path);
    if (!file)
        throw FileOpenError(path);
    std::array<char, kReadBlock> buffer;
    bool lineOpen = false; // bytes of a line that has not ended yet were handed on
    bool afterCr = false;  // the last byte was a CR, so an LF right after it ends nothing
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        const bool last = got < buffer.size();
        if (last && std::ferror(file.get()))
            throw FileOpenError(path);
        const char* p = buffer.data();
        const char* const end = p + got;
        while (p < end) {
            if (afterCr && *p == '\n') {
                ++p;
                afterCr = false;
                continue;
            }
            afterCr = false;
            // Up to the next CR, LF or NUL; every other byte is part of the line.
            const char* stop =
                std::find_if(p, end, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
            if (stop > p) {
                sink.Piece(std::string_view(p, static_cast<std::size_t>(stop - p)));
                lineOpen = true;
            }
            if (stop == end)
                break;
            // A NUL ends the text, as the whole-file reading does.
            if (*stop == '\0') {
                if (lineOpen)
                    sink.EndLine();
                return;
            }
            afterCr = *stop == '\r';
            lineOpen = false;
            if (!sink.EndLine())
                return;
            p = stop + 1;
        }
        if (last)
            break;
    }
    if (lineOpen)
        sink.EndLine();
}

// ---------------------------------------------------------------------------------------
// Writing. The steps are the same everywhere; what a platform offers for each (owner,
// permission bits, flushing a folder, locks) sits behind the small functions below.

namespace {

constexpr std::string_view kTempMark = ".pykora-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::size_t kTagLength = 8;
// Room for the mark and the tag within the usual 255-byte limit of a file name.
constexpr std::size_t kLongestNamePart = 200;

// The name of target as bytes, cut to kLongestNamePart without splitting a UTF-8 sequence.
std::string NamePart(const std::filesystem::path& target)
{
    const std::u8string u8 = target.filename().u8string();
    std::string name(u8.begin(), u8.end());
    if (name.size() > kLongestNamePart) {
        std::size_t cut = kLongestNamePart;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

std::filesystem::path FromBytes(const std::string& bytes)
{
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

std::string RandomTag()
{
    static std::mt19937_64 source{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string tag;
    std::uint64_t bits = source();
    for (std::size_t i = 0; i < kTagLength; ++i, bits >>= 4)
        tag += kDigits[bits & 15];
    return tag;
}

// Where the target lives, and what stands there now.
struct Target {
    std::filesystem::path path;   // after symbolic links
    std::filesystem::path folder; // "." for a bare file name
    bool exists = false;
#ifndef _WIN32
    struct stat info {};
#else
    DWORD attributes = 0;
#endif
};

// Follows symbolic links from path to the file they name, which need not exist yet (a save
// through a dangling link creates its target). Throws FileCreateError for a loop.
std::filesystem::path FollowLinks(const std::filesystem::path& requested)
{
    std::filesystem::path path = requested;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
            return path;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec)
            throw FileCreateError(requested);
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw FileCreateError(requested);
}

#ifndef _WIN32

int OpenNoFollow(const std::filesystem::path& path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Looks at what stands at the target. False when it must not be written: not a regular
// file, or one the user may not write.
bool InspectTarget(Target& target)
{
    if (::stat(target.path.c_str(), &target.info) != 0) {
        target.exists = false;
        // Nothing there is fine; anything else (no access to the folder) fails at the write.
        return true;
    }
    target.exists = true;
    if (!S_ISREG(target.info.st_mode))
        return false;
    // The effective user's right, as the kernel decides it (ACLs and read-only mounts too).
    return ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0;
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
void KeepOwnerAndMode(int fd, const struct stat& old)
{
    // The owner first: a change of owner clears set-user-ID bits that the mode then restores.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // A user may still hand the file to one of their own groups.
        [[maybe_unused]] const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// Removes what earlier saves of this file left behind when they were killed. A temporary
// file in use is locked by the save writing it, so only abandoned ones are taken.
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

enum class Replaced { Done, NoTemporary };

// Writes a temporary file beside the target and renames it over the target. NoTemporary
// when no temporary file can be made there, or it cannot take the target's place (a sticky
// folder); throws FileCreateError when the write itself fails.
Replaced ReplaceThroughTemporary(const Target& target, std::string_view bytes,
                                 const std::filesystem::path& requested)
{
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TemporaryNameFor(target.path, RandomTag());
        // Private until the old file's bits are copied; a new file gets the usual mode.
        fd = OpenNoFollow(temp, O_WRONLY | O_CREAT | O_EXCL, target.exists ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Replaced::NoTemporary;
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
        return Replaced::NoTemporary;

    auto fail = [&] {
        ::unlink(temp.c_str());
        ::close(fd);
        throw FileCreateError(requested);
    };
    if (!WriteAll(fd, bytes))
        fail();
    if (target.exists)
        KeepOwnerAndMode(fd, target.info);
    // The data reaches the disk before the name does, so a power loss leaves the old file or
    // the new one, never an empty one.
    if (::fsync(fd) != 0)
        fail();
    if (::rename(temp.c_str(), target.path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        ::close(fd);
        if (target.exists && (error == EPERM || error == EACCES))
            return Replaced::NoTemporary;
        throw FileCreateError(requested);
    }
    ::close(fd);
    SyncFolder(target.folder);
    return Replaced::Done;
}

// Rewrites the existing file in place: the last resort when no temporary file can be made.
void WriteInPlace(const Target& target, std::string_view bytes, const std::filesystem::path& requested)
{
    // Non-blocking, so a FIFO put there meanwhile cannot hang the save; checked again below.
    const int fd = OpenNoFollow(target.path, O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        throw FileCreateError(requested);
    struct stat info {};
    // Writing over the old bytes before cutting the rest needs no more room than the old
    // file had when the new contents are no longer.
    const bool done = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && WriteAll(fd, bytes) &&
                      ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!done)
        throw FileCreateError(requested);
}

#else // _WIN32

// Wide-character calls throughout: a narrow name would pass through the ANSI code page and
// lose what it cannot hold.

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    void reset(HANDLE h)
    {
        close();
        h_ = h;
    }
    bool close()
    {
        const bool closed = !ok() || CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE h_;
};

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Looks at what stands at the target. False when it must not be written: a folder or
// device, or a file marked read-only.
bool InspectTarget(Target& target)
{
    const DWORD attributes = GetFileAttributesW(target.path.c_str());
    target.exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!target.exists)
        return true;
    target.attributes = attributes;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY))
        return false;
    // A name such as NUL or COM1 opens a device, whatever the folder.
    const Handle probe(CreateFileW(target.path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return probe.ok() && GetFileType(probe.get()) == FILE_TYPE_DISK;
}

// Removes what earlier saves of this file left behind when they were killed. A temporary
// file still being written is open without delete sharing, so Windows refuses to remove it.
void RemoveLeftovers(const Target& target)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(target.folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (IsTemporaryNameFor(target.path, it->path().filename()))
            DeleteFileW(it->path().c_str());
    }
}

enum class Replaced { Done, NoTemporary };

// Writes a hidden temporary file beside the target and renames it over the target with
// MoveFileExW. NoTemporary when no temporary file can be made there; throws
// FileCreateError when the write or the rename fails, with the old file whole.
Replaced ReplaceThroughTemporary(const Target& target, std::string_view bytes,
                                 const std::filesystem::path& requested)
{
    std::filesystem::path temp;
    Handle file(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
        temp = TemporaryNameFor(target.path, RandomTag());
        // No sharing while it is written: no other save can take it for a leftover.
        file.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                               nullptr));
        if (!file.ok()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            return Replaced::NoTemporary;
        }
    }
    if (!file.ok())
        return Replaced::NoTemporary;

    auto fail = [&] {
        file.close();
        DeleteFileW(temp.c_str());
        throw FileCreateError(requested);
    };
    // The data reaches the disk before the name does.
    if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get()) || !file.close())
        fail();
    // The new file shows as the old one did: not hidden, unless the old one was.
    SetFileAttributesW(temp.c_str(), target.exists ? target.attributes : FILE_ATTRIBUTE_NORMAL);

    // One rename that replaces the old file: a reader sees the old file or the new one.
    if (MoveFileExW(temp.c_str(), target.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Replaced::Done;
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    // The folder takes new files but not this rename: write the file in place instead.
    if (target.exists && error == ERROR_ACCESS_DENIED)
        return Replaced::NoTemporary;
    throw FileCreateError(requested);
}

// Rewrites the existing file in place: the last resort when no temporary file can be made.
void WriteInPlace(const Target& target, std::string_view bytes, const std::filesystem::path& requested)
{
    Handle file(CreateFileW(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    const bool done = file.ok() && GetFileType(file.get()) == FILE_TYPE_DISK && WriteAll(file.get(), bytes) &&
                      SetEndOfFile(file.get()) && FlushFileBuffers(file.get()) && file.close();
    if (!done)
        throw FileCreateError(requested);
}

#endif

}  // namespace

std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, std::string_view tag)
{
    std::string name = ".";
    name += NamePart(target);
    name += kTempMark;
    name += tag;
    name += kTempEnd;
    return target.parent_path() / FromBytes(name);
}

bool IsTemporaryNameFor(const std::filesystem::path& target, const std::filesystem::path& name)
{
    const std::u8string u8 = name.filename().u8string();
    const std::string_view text(reinterpret_cast<const char*>(u8.data()), u8.size());
    std::string prefix = ".";
    prefix += NamePart(target);
    prefix += kTempMark;
    if (text.size() != prefix.size() + kTagLength + kTempEnd.size() || !text.starts_with(prefix) ||
        !text.ends_with(kTempEnd))
        return false;
    const std::string_view tag = text.substr(prefix.size(), kTagLength);
    return std::all_of(tag.begin(), tag.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    if (path.empty())
        throw FileCreateError(path);
    Target target;
    target.path = FollowLinks(path);
    target.folder = target.path.parent_path();
    if (target.folder.empty())
        target.folder = ".";
    if (!InspectTarget(target))
        throw FileCreateError(path);

    RemoveLeftovers(target);
    if (ReplaceThroughTemporary(target, bytes, path) == Replaced::Done)
        return;
    // A read-only folder may still hold a file the user may write: rewrite that in place.
    if (!target.exists)
        throw FileCreateError(path);
    WriteInPlace(target, bytes, path);
}

void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    std::string bytes;
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    WriteFileBytes(path, bytes);
}

}  // namespace pykora
