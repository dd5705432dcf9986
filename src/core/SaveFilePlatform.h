// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a save needs from the system, one implementation per platform (SaveFile_posix.cpp,
// SaveFile_windows.cpp). TextFile.cpp holds the steps themselves, the same everywhere.

#include "Errors.h"
#include "TextFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pykora::save {

// Where the target lives, and what stands there now.
struct Target {
    std::filesystem::path path;   // after symbolic links
    std::filesystem::path folder; // "." for a bare file name
    bool exists = false;
    // What the new file takes over from the old one: the permission bits, owner and group
    // on POSIX systems; the attributes (in mode) on Windows.
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// The random tag in a temporary file's name (TemporaryNameFor).
std::string RandomTag();

// Looks at what stands at the target. False when it must not be written: not a regular
// file, or one the user may not write; why then says so.
bool InspectTarget(Target& target, CreateProblem& why);

// Removes what earlier saves of this file left behind when they were killed; temporary
// files of saves still running are left alone.
void RemoveLeftovers(const Target& target);

// What a system error means for a save.
enum class ErrorKind { None, Permission, NoSpace, Quota, ReadOnly, Device, TooManyFiles, Other };
ErrorKind KindOf(int error);
// Why a save failed on the system's error number, for the user; a refusal for want of
// permission is taken for permission (whose it is depends on the step).
CreateProblem ProblemOf(int error, CreateFailure permission);

struct Replacement {
    enum Outcome {
        Done,
        // The folder took no new file, or the temporary could not take the target's place;
        // nothing changed.
        Refused,
        // The temporary file could not be written; nothing changed.
        Failed,
    };
    Outcome outcome;
    int error; // the system's error number, 0 when unknown
};

// Writes a temporary file beside the target and renames it over the target.
Replacement ReplaceThroughTemporary(const Target& target, std::string_view bytes, const SaveOptions& options);

// The existing file, open for rewriting it in place. Every step tells whether it worked;
// Error() then holds the system's error number.
class InPlaceFile {
public:
    explicit InPlaceFile(const std::filesystem::path& path);
    ~InPlaceFile();
    InPlaceFile(const InPlaceFile&) = delete;
    InPlaceFile& operator=(const InPlaceFile&) = delete;

    bool IsOpen() const;
    int Error() const { return error_; }

    // The whole contents as they are now.
    bool ReadAll(std::string& bytes);

    enum class Reservation { Reserved, Unsupported, Failed };
    // Makes sure the disk holds room for size bytes without changing the file's contents or
    // size. Unsupported where the file system cannot do that: Grow does it then. A nonzero
    // injected is taken for the system's answer (tests).
    Reservation Reserve(std::uint64_t size, int injected = 0);
    // Lengthens the file to size (when it is shorter) so the room is taken; on failure the
    // file is cut back to its old length.
    bool Grow(std::uint64_t size);
    // Makes bytes the whole contents and flushes them to the disk.
    bool Rewrite(std::string_view bytes);

private:
    std::intptr_t handle_;
    int error_ = 0;
};

} // namespace pykora::save
