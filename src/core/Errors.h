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

// A file that cannot be created or replaced.
class FileCreateError : public PykoraError {
public:
    explicit FileCreateError(const std::filesystem::path& path);
    // The same message followed by detail on lines of its own (why, and where the old
    // contents are kept); recoveryCopy is the copy named there, if any.
    FileCreateError(const std::filesystem::path& path, const std::string& detail,
                    std::filesystem::path recoveryCopy = {});

    // The recovery copy that holds the file's old contents; empty when none was made.
    const std::filesystem::path& RecoveryCopy() const { return recoveryCopy_; }

private:
    std::filesystem::path recoveryCopy_;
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
