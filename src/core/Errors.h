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
};

// An index below zero reaching a list.
class ListIndexError : public PykoraError {
public:
    explicit ListIndexError(long long index);
};

// The path as UTF-8 text for messages.
std::string PathText(const std::filesystem::path& path);

}  // namespace pykora
