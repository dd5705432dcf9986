// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recovery.h"

#include "Locations.h"
#include "TextFile.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <tuple>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pykora {

namespace {

constexpr std::string_view kPrefix = "pykora-recovery-";
constexpr std::string_view kSuffix = ".txt";
constexpr std::string_view kBeforeSave = "-before-save";
constexpr std::size_t kStampLength = 15; // YYYYMMDD-HHMMSS

std::string Stamp(std::time_t now)
{
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The copy's number within its second: 1 for the plain name, then 2, 3, ...
long CopyNumber(std::string_view name)
{
    name.remove_suffix(kSuffix.size());
    const std::size_t underscore = name.rfind('_');
    return underscore == std::string_view::npos ? 1 : std::stol(std::string(name.substr(underscore + 1)));
}

// Never follows a link: a link named like a copy may point at anything of the user's.
bool IsOwnCopy(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) &&
           IsRecoveryCopyName(path.filename().string());
}

// Copies are only ever removed from a folder that is itself no link: a link would make the
// user's own folder ours.
bool IsRemovableFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    return !std::filesystem::is_symlink(folder, ec) && !ec;
}

bool Taken(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// A rename that never replaces a file already at the target (a copy written under that name
// meanwhile), in one step, so that a kill leaves the copy under one name or the other.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
#if defined(_WIN32)
    return MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
#elif defined(__linux__)
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
    // Elsewhere a second name first: a kill in between leaves the same bytes twice.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
#endif
}

void KeepNewest(const std::filesystem::path& folder, const std::filesystem::path& written,
               const std::vector<std::filesystem::path>& keep)
{
    if (!IsRemovableFolder(folder))
        return;
    std::vector<RecoveryCopy> copies = ListRecoveryCopies(folder);
    // The copy just written stays whatever its time says (a clock set back): it is the one
    // the player may need. So do the copies a running program still holds unsaved changes
    // in, and the old bytes of a rewrite in place.
    std::erase_if(copies, [&](const RecoveryCopy& copy) {
        const std::filesystem::path name = copy.path.filename();
        return name == written.filename() || IsBeforeSaveCopyName(name.string()) ||
               std::any_of(keep.begin(), keep.end(), [&](const std::filesystem::path& kept) {
                   return kept.filename() == name && kept.parent_path() == folder;
               });
    });
    // A time in the future tells nothing of a copy's age (a clock set back, or kept in local
    // time by another system): such copies are taken as the oldest, so that a copy written
    // now never goes before them.
    const auto now = std::filesystem::file_time_type::clock::now();
    std::stable_partition(copies.begin(), copies.end(), [&](const RecoveryCopy& copy) { return copy.modified <= now; });
    const std::size_t kept = keep.size() + 1;
    const std::size_t room = kept >= static_cast<std::size_t>(kRecoveryCopiesKept)
                                 ? 0
                                 : static_cast<std::size_t>(kRecoveryCopiesKept) - kept;
    std::error_code ec;
    for (std::size_t i = room; i < copies.size(); ++i)
        std::filesystem::remove(copies[i].path, ec);
}

} // namespace

std::filesystem::path RecoveryFolder(const std::filesystem::path& dataFolder)
{
    return dataFolder / "recovery";
}

bool IsRecoveryCopyName(std::string_view name)
{
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    if (name.size() < kStampLength || name[8] != '-' || !AllDigits(name.substr(0, 8)) ||
        !AllDigits(name.substr(9, 6)))
        return false;
    std::string_view number = name.substr(kStampLength);
    if (number.starts_with(kBeforeSave))
        number.remove_prefix(kBeforeSave.size());
    if (number.empty())
        return true;
    // _2 and on, as WriteRecoveryCopy numbers them.
    return number[0] == '_' && number.size() >= 2 && number.size() <= 10 && number[1] != '0' &&
           AllDigits(number.substr(1)) && number != "_1";
}

bool IsBeforeSaveCopyName(std::string_view name)
{
    return IsRecoveryCopyName(name) && name.substr(kPrefix.size() + kStampLength).starts_with(kBeforeSave);
}

std::vector<RecoveryCopy> ListRecoveryCopies(const std::filesystem::path& folder)
{
    std::vector<RecoveryCopy> copies;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!IsOwnCopy(entry.path()))
            continue;
        std::error_code timeError;
        const auto modified = std::filesystem::last_write_time(entry.path(), timeError);
        if (!timeError)
            copies.push_back({entry.path(), modified});
    }
    // Newest first; within one modification time the later name first.
    std::sort(copies.begin(), copies.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
        const std::string nameA = a.path.filename().string();
        const std::string nameB = b.path.filename().string();
        const std::string_view stampA = std::string_view(nameA).substr(kPrefix.size(), kStampLength);
        const std::string_view stampB = std::string_view(nameB).substr(kPrefix.size(), kStampLength);
        return std::tuple(a.modified, stampA, CopyNumber(nameA)) > std::tuple(b.modified, stampB, CopyNumber(nameB));
    });
    return copies;
}

std::filesystem::path WriteRecoveryCopy(const std::filesystem::path& folder, std::string_view bytes,
                                        std::time_t now, const std::vector<std::filesystem::path>& keep,
                                        RecoveryCopyKind kind)
{
    // A failure here shows up as the write's own error.
    MakePrivateFolder(folder);
    const std::string stem = std::string(kPrefix) + Stamp(now) +
                             std::string(kind == RecoveryCopyKind::BeforeSave ? kBeforeSave : std::string_view());
    std::filesystem::path path = folder / (stem + std::string(kSuffix));
    for (long n = 2; Taken(path); ++n)
        path = folder / (stem + "_" + std::to_string(n) + std::string(kSuffix));
    SaveOptions options;
    options.privateNewFile = true;
    WriteFileBytes(path, bytes, options);
    KeepNewest(folder, path, keep);
    return path;
}

std::filesystem::path RewriteRecoveryCopy(const std::filesystem::path& folder, const std::filesystem::path& path,
                                          std::string_view bytes, std::time_t now,
                                          const std::vector<std::filesystem::path>& keep)
{
    if (path.empty() || path.parent_path() != folder || !IsOwnCopy(path))
        return WriteRecoveryCopy(folder, bytes, now, keep);
    MakePrivateFolder(folder);
    SaveOptions options;
    options.privateNewFile = true;
    WriteFileBytes(path, bytes, options);
    return path;
}

std::filesystem::path ReleaseBeforeSaveCopy(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    if (!IsBeforeSaveCopyName(name) || !IsOwnCopy(path))
        return path;
    const std::filesystem::path folder = path.parent_path();
    std::string plain = name;
    plain.erase(kPrefix.size() + kStampLength, kBeforeSave.size());
    const std::string stem = plain.substr(0, kPrefix.size() + kStampLength);
    std::filesystem::path target = folder / plain;
    for (long n = 2; Taken(target); ++n)
        target = folder / (stem + "_" + std::to_string(n) + std::string(kSuffix));
    return RenameWithoutReplacing(path, target) ? target : path;
}

std::filesystem::path FallbackRecoveryFolder(const EnvironmentLookup& environment)
{
    const auto fromEnvironment = [&](const char* name) {
        const char* value = environment(name);
        if (!value || !*value)
            return std::filesystem::path();
        const std::string_view text(value);
        const std::filesystem::path path(std::u8string(text.begin(), text.end()));
        return path.is_absolute() ? path : std::filesystem::path();
    };
#if defined(_WIN32)
    const std::filesystem::path temp = fromEnvironment("TEMP");
    return temp.empty() ? temp : temp / "Pykora-recovery";
#else
    if (const std::filesystem::path runtime = fromEnvironment("XDG_RUNTIME_DIR"); !runtime.empty())
        return runtime / "pykora-recovery";
    std::filesystem::path temp = fromEnvironment("TMPDIR");
    if (temp.empty())
        temp = "/tmp";
    return temp / ("pykora-recovery-" + std::to_string(::geteuid()));
#endif
}

bool RemoveRecoveryCopy(const std::filesystem::path& path)
{
    if (!IsRemovableFolder(path.parent_path()) || !IsOwnCopy(path))
        return false;
    std::error_code ec;
    return std::filesystem::remove(path, ec) && !ec;
}

} // namespace pykora
