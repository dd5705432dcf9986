// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recovery.h"

#include "Locations.h"
#include "TextFile.h"

#include <algorithm>
#include <optional>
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
// At most this much of a roster's file name goes into the name of its copy (UTF-8 bytes), so
// that every copy's name stays well within what file systems take.
constexpr std::size_t kRosterNameBytes = 120;

// A file's name in UTF-8 whatever the system (on Windows the narrow string would be in the
// ANSI code page, which may not hold the name), and the other way.
std::string NameOf(const std::filesystem::path& path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

std::filesystem::path PathOf(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool EndsWithTxt(std::string_view name)
{
    if (name.size() < kSuffix.size())
        return false;
    const std::string_view end = name.substr(name.size() - kSuffix.size());
    return std::equal(end.begin(), end.end(), kSuffix.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// The parts of a copy's name: pykora-recovery-STAMP[-before-save][_N][ ROSTER].txt, where
// ROSTER is the name of the roster's file (ending in .txt in any case, which then ends the
// copy's name too).
struct CopyName {
    std::string_view stamp;
    bool beforeSave = false;
    long number = 1;
    std::string_view roster;
};

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<CopyName> ParseCopyName(std::string_view name)
{
    if (!name.starts_with(kPrefix))
        return std::nullopt;
    name.remove_prefix(kPrefix.size());
    if (name.size() < kStampLength || name[8] != '-' || !AllDigits(name.substr(0, 8)) ||
        !AllDigits(name.substr(9, 6)))
        return std::nullopt;
    CopyName parts;
    parts.stamp = name.substr(0, kStampLength);
    name.remove_prefix(kStampLength);
    if (name.starts_with(kBeforeSave)) {
        parts.beforeSave = true;
        name.remove_prefix(kBeforeSave.size());
    }
    if (name.starts_with('_')) {
        // _2 and on, as WriteRecoveryCopy numbers them.
        std::size_t digits = 1;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
            ++digits;
        const std::string_view number = name.substr(1, digits - 1);
        if (number.empty() || number.size() > 9 || number[0] == '0' || number == "1")
            return std::nullopt;
        parts.number = std::stol(std::string(number));
        name.remove_prefix(digits);
    }
    if (name == kSuffix)
        return parts;
    if (name.size() > 1 && name[0] == ' ' && EndsWithTxt(name)) {
        parts.roster = name.substr(1);
        return parts;
    }
    return std::nullopt;
}

// The part of a copy's name that names its roster: the file's name, cut to kRosterNameBytes
// where a character ends, with .txt after it unless it ends so; empty for a roster of no file.
std::string RosterPart(const std::filesystem::path& rosterFile)
{
    if (rosterFile.empty() || rosterFile.filename().empty())
        return {};
    std::string name = NameOf(rosterFile);
    if (name.size() > kRosterNameBytes) {
        std::size_t cut = kRosterNameBytes;
        // Never within a character: back to the start of one.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    if (!EndsWithTxt(name))
        name += kSuffix;
    return name;
}

std::string ComposeName(std::string_view stamp, bool beforeSave, long number, std::string_view roster)
{
    // Appended piece by piece: GCC 12 sees overlaps that are none in sums of strings.
    std::string name(kPrefix);
    name.append(stamp);
    if (beforeSave)
        name.append(kBeforeSave);
    if (number > 1) {
        name.push_back('_');
        name.append(std::to_string(number));
    }
    if (roster.empty()) {
        name.append(kSuffix);
    } else {
        name.push_back(' ');
        name.append(roster);
    }
    return name;
}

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

// Never follows a link: a link named like a copy may point at anything of the user's.
bool IsOwnCopy(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) &&
           IsRecoveryCopyName(NameOf(path));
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

// The number the next copy of a second takes: past every copy of that second, whatever roster
// it is named after. File systems that keep times to the second (and Windows under Wine)
// give copies of one second the same time, and then the number alone tells the newer.
long NextNumber(const std::filesystem::path& folder, std::string_view stamp)
{
    long highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = NameOf(entry.path());
        const std::optional<CopyName> parts = ParseCopyName(name);
        if (parts && parts->stamp == stamp)
            highest = std::max(highest, parts->number);
    }
    return highest + 1;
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
        return name == written.filename() || IsBeforeSaveCopyName(NameOf(name)) ||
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
    return ParseCopyName(name).has_value();
}

bool IsBeforeSaveCopyName(std::string_view name)
{
    const std::optional<CopyName> parts = ParseCopyName(name);
    return parts && parts->beforeSave;
}

std::filesystem::path RecoveryCopyRosterName(const std::filesystem::path& copy)
{
    const std::string name = NameOf(copy);
    const std::optional<CopyName> parts = ParseCopyName(name);
    return parts ? PathOf(parts->roster) : std::filesystem::path();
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
        const std::string nameA = NameOf(a.path);
        const std::string nameB = NameOf(b.path);
        const CopyName partsA = ParseCopyName(nameA).value_or(CopyName{});
        const CopyName partsB = ParseCopyName(nameB).value_or(CopyName{});
        return std::tuple(a.modified, partsA.stamp, partsA.number, std::string_view(nameA)) >
               std::tuple(b.modified, partsB.stamp, partsB.number, std::string_view(nameB));
    });
    return copies;
}

std::filesystem::path WriteRecoveryCopy(const std::filesystem::path& folder, std::string_view bytes,
                                        std::time_t now, const std::vector<std::filesystem::path>& keep,
                                        RecoveryCopyKind kind, const std::filesystem::path& rosterFile)
{
    // A failure here shows up as the write's own error.
    MakePrivateFolder(folder);
    const std::string stamp = Stamp(now);
    const bool beforeSave = kind == RecoveryCopyKind::BeforeSave;
    const std::string roster = RosterPart(rosterFile);
    long number = NextNumber(folder, stamp);
    std::filesystem::path path = folder / PathOf(ComposeName(stamp, beforeSave, number, roster));
    while (Taken(path))
        path = folder / PathOf(ComposeName(stamp, beforeSave, ++number, roster));
    SaveOptions options;
    options.privateNewFile = true;
    WriteFileBytes(path, bytes, options);
    KeepNewest(folder, path, keep);
    return path;
}

std::filesystem::path RewriteRecoveryCopy(const std::filesystem::path& folder, const std::filesystem::path& path,
                                          std::string_view bytes, std::time_t now,
                                          const std::vector<std::filesystem::path>& keep,
                                          const std::filesystem::path& rosterFile)
{
    // A copy named after another roster is not this roster's.
    if (path.empty() || path.parent_path() != folder || !IsOwnCopy(path) ||
        NameOf(RecoveryCopyRosterName(path)) != RosterPart(rosterFile))
        return WriteRecoveryCopy(folder, bytes, now, keep, RecoveryCopyKind::Unsaved, rosterFile);
    MakePrivateFolder(folder);
    SaveOptions options;
    options.privateNewFile = true;
    WriteFileBytes(path, bytes, options);
    return path;
}

std::filesystem::path ReleaseBeforeSaveCopy(const std::filesystem::path& path)
{
    const std::string name = NameOf(path);
    const std::optional<CopyName> parts = ParseCopyName(name);
    if (!parts || !parts->beforeSave || !IsOwnCopy(path))
        return path;
    const std::filesystem::path folder = path.parent_path();
    std::filesystem::path target =
        folder / PathOf(ComposeName(parts->stamp, false, parts->number, parts->roster));
    for (long n = 2; Taken(target); ++n)
        target = folder / PathOf(ComposeName(parts->stamp, false, n, parts->roster));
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
