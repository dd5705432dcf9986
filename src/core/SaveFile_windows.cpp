// SPDX-License-Identifier: GPL-3.0-or-later
// The system's side of a save on Windows. Wide-character calls throughout: a narrow name
// would pass through the ANSI code page and lose what it cannot hold.
#include "SaveFilePlatform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// NTFS's answer to a user over the quota; older MinGW-w64 headers lack the name.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

#include <algorithm>
#include <string>
#include <system_error>

namespace pykora::save {

namespace {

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

// Writes all of bytes at the file pointer.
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

bool MoveTo(HANDLE file, std::uint64_t offset)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
}

bool SizeOf(HANDLE file, std::uint64_t& size)
{
    LARGE_INTEGER got;
    if (!GetFileSizeEx(file, &got))
        return false;
    size = static_cast<std::uint64_t>(got.QuadPart);
    return true;
}

bool CutTo(HANDLE file, std::uint64_t size)
{
    return MoveTo(file, size) && SetEndOfFile(file);
}

HANDLE HandleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// How long a save waits for another program to let go of the file it replaces, and how
// often it tries again meanwhile.
constexpr ULONGLONG kRenameWait = 1500;
constexpr DWORD kRenamePause = 50;

int LastError()
{
    return static_cast<int>(GetLastError());
}

} // namespace

ErrorKind KindOf(int error)
{
    switch (static_cast<DWORD>(error)) {
    case ERROR_SUCCESS:
        return ErrorKind::None;
    case ERROR_ACCESS_DENIED:
        return ErrorKind::Permission;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ErrorKind::NoSpace;
    case ERROR_DISK_QUOTA_EXCEEDED:
        return ErrorKind::Quota;
    case ERROR_WRITE_PROTECT:
        return ErrorKind::ReadOnly;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return ErrorKind::Device;
    case ERROR_TOO_MANY_OPEN_FILES:
        return ErrorKind::TooManyFiles;
    default:
        return ErrorKind::Other;
    }
}

// The system's words for an error number, in UTF-8, without the line end it comes with.
std::string ErrorText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring wide(buffer ? buffer : L"", length);
    LocalFree(buffer);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "error " + std::to_string(error);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0u, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

CreateProblem ProblemOf(int error, CreateFailure permission)
{
    CreateProblem problem;
    problem.systemError = error;
    if (error != 0)
        problem.systemText = ErrorText(static_cast<DWORD>(error));
    switch (static_cast<DWORD>(error)) {
    case ERROR_SUCCESS:
        problem.failure = CreateFailure::Unknown;
        break;
    case ERROR_ACCESS_DENIED:
        problem.failure = permission;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        problem.failure = CreateFailure::NoSpace;
        break;
    case ERROR_DISK_QUOTA_EXCEEDED:
        problem.failure = CreateFailure::Quota;
        break;
    case ERROR_WRITE_PROTECT:
        problem.failure = CreateFailure::ReadOnlyDisk;
        break;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        problem.failure = CreateFailure::DeviceError;
        break;
    case ERROR_TOO_MANY_OPEN_FILES:
        problem.failure = CreateFailure::TooManyFiles;
        break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        problem.failure = CreateFailure::NoFolder;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        problem.failure = CreateFailure::NameTooLong;
        break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        problem.failure = CreateFailure::BadName;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        problem.failure = CreateFailure::InUse;
        break;
    case ERROR_CANT_RESOLVE_FILENAME:
        problem.failure = CreateFailure::LinkLoop;
        break;
    default:
        problem.failure = CreateFailure::System;
        break;
    }
    return problem;
}

// A folder or device, or a file marked read-only, must not be written.
bool InspectTarget(Target& target, CreateProblem& why)
{
    const DWORD attributes = GetFileAttributesW(target.path.c_str());
    target.exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!target.exists)
        return true;
    target.mode = attributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        why.failure = CreateFailure::Folder;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
        why.failure = CreateFailure::NotAFile;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        why.failure = CreateFailure::ReadOnlyFile;
        return false;
    }
    // A name such as NUL or COM1 opens a device, whatever the folder.
    const Handle probe(CreateFileW(target.path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe.ok()) {
        why = ProblemOf(LastError(), CreateFailure::ReadOnlyFile);
        return false;
    }
    if (GetFileType(probe.get()) != FILE_TYPE_DISK) {
        why.failure = CreateFailure::NotAFile;
        return false;
    }
    return true;
}

// A temporary file still being written is open without delete sharing, so Windows refuses
// to remove it.
void RemoveLeftovers(const Target& target)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(target.folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (IsTemporaryNameFor(target.path, it->path().filename()))
            DeleteFileW(it->path().c_str());
    }
}

Replacement ReplaceThroughTemporary(const Target& target, std::string_view bytes, const SaveOptions& options)
{
    if (options.fault) {
        if (const int error = options.fault(SaveStep::CreateTemporary))
            return {Replacement::Refused, error};
    }
    std::filesystem::path temp;
    Handle file(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !file.ok(); ++attempt) {
        temp = TemporaryNameFor(target.path, RandomTag());
        // No sharing while it is written: no other save can take it for a leftover.
        file.reset(
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!file.ok()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            return {Replacement::Refused, static_cast<int>(error)};
        }
    }
    if (!file.ok())
        return {Replacement::Failed, 0};

    // The data reaches the disk before the name does.
    if (!WriteAll(file.get(), bytes) || !FlushFileBuffers(file.get()) || !file.close()) {
        const int error = LastError();
        file.close();
        DeleteFileW(temp.c_str());
        return {Replacement::Failed, error};
    }
    // The new file shows as the old one did: not hidden, unless the old one was.
    SetFileAttributesW(temp.c_str(), target.exists ? target.mode : FILE_ATTRIBUTE_NORMAL);

    // One rename that replaces the old file: a reader sees the old file or the new one. A
    // program that has the old file open without letting it be replaced (a virus scanner,
    // the search indexer, a viewer reading it) mostly lets go within moments: the rename is
    // tried again for a while before the save gives up.
    DWORD error = ERROR_SUCCESS;
    const ULONGLONG giveUp = GetTickCount64() + kRenameWait;
    for (;;) {
        if (MoveFileExW(temp.c_str(), target.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {Replacement::Done, 0};
        error = GetLastError();
        const bool held = target.exists && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                                            error == ERROR_LOCK_VIOLATION);
        if (!held || GetTickCount64() >= giveUp)
            break;
        Sleep(kRenamePause);
    }
    DeleteFileW(temp.c_str());
    // The folder takes new files but not this rename: that is the folder refusing.
    return {error == ERROR_ACCESS_DENIED ? Replacement::Refused : Replacement::Failed, static_cast<int>(error)};
}

// ---------------------------------------------------------------------------------------

InPlaceFile::InPlaceFile(const std::filesystem::path& path)
{
    // Others may go on reading it, but nobody else writes it meanwhile.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    error_ = file == INVALID_HANDLE_VALUE ? LastError() : 0;
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

InPlaceFile::~InPlaceFile()
{
    if (IsOpen())
        CloseHandle(HandleOf(handle_));
}

bool InPlaceFile::IsOpen() const
{
    return HandleOf(handle_) != INVALID_HANDLE_VALUE;
}

bool InPlaceFile::ReadAll(std::string& bytes)
{
    const HANDLE file = HandleOf(handle_);
    bytes.clear();
    if (!MoveTo(file, 0)) {
        error_ = LastError();
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            error_ = LastError();
            return false;
        }
        if (got == 0)
            return true;
        bytes.append(buffer, got);
    }
}

InPlaceFile::Reservation InPlaceFile::Reserve(std::uint64_t size, int injected)
{
    const HANDLE file = HandleOf(handle_);
    int error = injected;
    if (!error) {
        std::uint64_t current = 0;
        if (!SizeOf(file, current)) {
            error_ = LastError();
            return Reservation::Failed;
        }
        // An allocation below the end of the file would cut it.
        if (size <= current)
            return Reservation::Reserved;
        // Clusters past the end of the file, which keeps its size while the handle is open.
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
        if (SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation))
            return Reservation::Reserved;
        error = LastError();
    }
    switch (KindOf(error)) {
    case ErrorKind::NoSpace:
    case ErrorKind::Quota:
    case ErrorKind::ReadOnly:
    case ErrorKind::Device:
        error_ = error;
        return Reservation::Failed;
    default:
        // A file system that cannot allocate ahead: Grow takes the room.
        return Reservation::Unsupported;
    }
}

bool InPlaceFile::Grow(std::uint64_t size)
{
    const HANDLE file = HandleOf(handle_);
    std::uint64_t old = 0;
    if (!SizeOf(file, old)) {
        error_ = LastError();
        return false;
    }
    if (size <= old || CutTo(file, size))
        return true;
    error_ = LastError();
    CutTo(file, old);
    return false;
}

bool InPlaceFile::Rewrite(std::string_view bytes)
{
    const HANDLE file = HandleOf(handle_);
    // Over the old bytes first, then the rest cut off: no more room than reserved.
    if (MoveTo(file, 0) && WriteAll(file, bytes) && SetEndOfFile(file) && FlushFileBuffers(file))
        return true;
    error_ = LastError();
    return false;
}

} // namespace pykora::save
