// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recovery.h"

#include "TextFile.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <tuple>

namespace pykora {

namespace {

constexpr std::string_view kPrefix = "pykora-recovery-";
constexpr std::string_view kSuffix = ".txt";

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

void KeepNewest(const std::filesystem::path& folder, const std::filesystem::path& written)
{
    if (!IsRemovableFolder(folder))
        return;
    std::vector<RecoveryCopy> copies = ListRecoveryCopies(folder);
    // The copy just written stays whatever its time says (a clock set back): it is the one
    // the player may need.
    std::erase_if(copies, [&](const RecoveryCopy& copy) { return copy.path.filename() == written.filename(); });
    const auto keep = static_cast<std::size_t>(kRecoveryCopiesKept - 1);
    std::error_code ec;
    for (std::size_t i = keep; i < copies.size(); ++i)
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
    if (name.size() < 15 || name[8] != '-' || !AllDigits(name.substr(0, 8)) || !AllDigits(name.substr(9, 6)))
        return false;
    const std::string_view number = name.substr(15);
    if (number.empty())
        return true;
    // _2 and on, as WriteRecoveryCopy numbers them.
    return number[0] == '_' && number.size() >= 2 && number.size() <= 10 && number[1] != '0' &&
           AllDigits(number.substr(1)) && number != "_1";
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
        const std::string_view stampA = std::string_view(nameA).substr(kPrefix.size(), 15);
        const std::string_view stampB = std::string_view(nameB).substr(kPrefix.size(), 15);
        return std::tuple(a.modified, stampA, CopyNumber(nameA)) > std::tuple(b.modified, stampB, CopyNumber(nameB));
    });
    return copies;
}

std::filesystem::path WriteRecoveryCopy(const std::filesystem::path& folder, std::string_view bytes,
                                        std::time_t now)
{
    std::error_code ec;
    // A failure here shows up as the write's own error.
    std::filesystem::create_directories(folder, ec);
    const std::string stem = std::string(kPrefix) + Stamp(now);
    std::filesystem::path path = folder / (stem + std::string(kSuffix));
    for (long n = 2; Taken(path); ++n)
        path = folder / (stem + "_" + std::to_string(n) + std::string(kSuffix));
    WriteFileBytes(path, bytes);
    KeepNewest(folder, path);
    return path;
}

std::filesystem::path RewriteRecoveryCopy(const std::filesystem::path& folder, const std::filesystem::path& path,
                                          std::string_view bytes, std::time_t now)
{
    if (path.empty() || path.parent_path() != folder || !IsOwnCopy(path))
        return WriteRecoveryCopy(folder, bytes, now);
    WriteFileBytes(path, bytes);
    return path;
}

bool RemoveRecoveryCopy(const std::filesystem::path& path)
{
    if (!IsRemovableFolder(path.parent_path()) || !IsOwnCopy(path))
        return false;
    std::error_code ec;
    return std::filesystem::remove(path, ec) && !ec;
}

} // namespace pykora
