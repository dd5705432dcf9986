// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace pykora {

// Base of every error the core reports to the user. what() is UTF-8 text meant for
// the standard error box.
class PykoraError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that exists but cannot be opened for reading.
class FileOpenError : public PykoraError {
public:
    explicit FileOpenError(const std::filesystem::path& path);
};

// Why a file could not be created or replaced, as far as the save could tell: what a front
// end says in its own language (the window's message names only some of it).
enum class CreateFailure {
    Unknown,        // nothing more is known
    NoName,         // the path is empty
    LinkLoop,       // symbolic links that never end at a file
    Folder,         // a folder stands at the path
    NotAFile,       // a device, a pipe or a socket stands at the path
    ReadOnlyFile,   // the user may not write the file (its permissions, its read-only attribute)
    FolderRefused,  // the folder takes no new file from the user
    NoFolder,       // the folder the file goes in does not exist
    NotAFolder,     // a part of the path is not a folder
    NameTooLong,    // the name, or the whole path, is too long for the system
    BadName,        // the system takes no file of that name
    InUse,          // another program holds the file
    NoSpace,        // the disk is full
    Quota,          // the user's disk quota is used up
    ReadOnlyDisk,   // the disk takes no writes
    DeviceError,    // the disk reported an input/output error
    TooManyFiles,   // too many files are open
    NoRecoveryCopy, // a rewrite in place needs a copy of the old contents, and none could be kept
    System,         // another refusal of the system: SystemError() and SystemText() say which
};

// What a failed save knows besides the file's name.
struct CreateProblem {
    CreateFailure failure = CreateFailure::Unknown;
    int systemError = 0;    // the system's error number (errno, or GetLastError() on Windows); 0 when none
    std::string systemText; // the system's own words for it, UTF-8
    // NoRecoveryCopy: the folder where the copy of the old contents would have gone; empty
    // when there is none.
    std::filesystem::path recoveryFolder;
    // A rewrite in place that failed after the old contents were kept: the copy that holds
    // them, and whether the file itself holds them again.
    std::filesystem::path recoveryCopy;
    bool fileRestored = true;
};

// A file that cannot be created or replaced.
class FileCreateError : public PykoraError {
public:
    explicit FileCreateError(const std::filesystem::path& path, CreateProblem problem = {});
    // The same message followed by detail on lines of its own (why, and where the old
    // contents are kept).
    FileCreateError(const std::filesystem::path& path, const std::string& detail, CreateProblem problem = {});

    // The file named in the message.
    const std::filesystem::path& Path() const { return path_; }
    const CreateProblem& Problem() const { return problem_; }
    // The recovery copy that holds the file's old contents; empty when none was made.
    const std::filesystem::path& RecoveryCopy() const { return problem_.recoveryCopy; }

private:
    std::filesystem::path path_;
    CreateProblem problem_;
};

// A hit-result file (what SaveHitResults writes) given where a roster is read: its heading
// would become a character and its prize columns numbers, and a save would write over the
// results.
class HitResultsFileError : public PykoraError {
public:
    explicit HitResultsFileError(const std::filesystem::path& path);
};

// An index below zero reaching a list.
class ListIndexError : public PykoraError {
public:
    explicit ListIndexError(long long index);
};

// The path as UTF-8 text for messages.
std::string PathText(const std::filesystem::path& path);

}  // namespace pykora
