// SPDX-License-Identifier: GPL-3.0-or-later
#include "Locations.h"

#include "Exclusions.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#if defined(_WIN32)
#include <cstring>
#include <fstream>
#include <map>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pykora {

namespace {

constexpr const char* kFolderName = "Pykora";

// Environment values are UTF-8 (see ProcessEnvironment).
std::filesystem::path FromEnvironment(const char* value)
{
    if (!value || !*value)
        return {};
    const std::string_view text(value);
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

const char* ProcessEnvironment(const char* name)
{
#if defined(_WIN32)
    // The narrow environment is in the ANSI code page, which cannot hold every user name;
    // the wide one, turned into UTF-8, can. Kept per thread and per name, as getenv keeps
    // its values.
    thread_local std::map<std::string, std::string> values;
    const std::wstring wideName(name, name + std::strlen(name));
    const wchar_t* wide = _wgetenv(wideName.c_str());
    if (!wide)
        return nullptr;
    const std::u8string text = std::filesystem::path(wide).u8string();
    std::string& kept = values[name];
    kept.assign(text.begin(), text.end());
    return kept.c_str();
#else
    return std::getenv(name);
#endif
}

bool IsWritableFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return false;
#if defined(_WIN32)
    // The read-only attribute says nothing of a folder's access rights there: try it.
    const std::filesystem::path probe = folder / ".pykora-write-probe";
    bool made = false;
    {
        std::ofstream file(probe, std::ios::binary);
        made = static_cast<bool>(file);
    }
    if (made)
        std::filesystem::remove(probe, ec);
    return made;
#else
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
#endif
}

namespace {

bool MakeFolderForUser(const std::filesystem::path& folder, bool shared)
{
    std::error_code ec;
    if (folder.empty())
        return false;
#if defined(_WIN32)
    (void)shared;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
#else
    if (folder.has_parent_path() && folder.parent_path() != folder)
        std::filesystem::create_directories(folder.parent_path(), ec);
    // Made with no access for others: the umask can only take bits away.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return !shared && std::filesystem::is_directory(folder, ec);
    if (!S_ISDIR(info.st_mode))
        return false;
    const bool own = info.st_uid == ::geteuid();
    // Only taken away: a folder the user keeps read-only stays so.
    if (own && (info.st_mode & 077) != 0)
        return ::chmod(folder.c_str(), info.st_mode & 0700) == 0;
    return own || !shared;
#endif
}

} // namespace

bool MakePrivateFolder(const std::filesystem::path& folder)
{
    return MakeFolderForUser(folder, false);
}

bool MakeOwnPrivateFolder(const std::filesystem::path& folder)
{
    return MakeFolderForUser(folder, true);
}

bool MakePrivateFile(const std::filesystem::path& file)
{
#if defined(_WIN32)
    (void)file;
    return true;
#else
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        return ::close(fd) == 0;
    if (errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        return ::chmod(file.c_str(), info.st_mode & 0700) == 0;
    return true;
#endif
}

std::filesystem::path UserDataFolder(const EnvironmentLookup& environment)
{
#if defined(_WIN32)
    const std::filesystem::path roaming = FromEnvironment(environment("APPDATA"));
    return roaming.empty() ? roaming : roaming / kFolderName;
#else
    const std::filesystem::path home = FromEnvironment(environment("HOME"));
#if defined(__APPLE__)
    return home.empty() ? home : home / "Library" / "Application Support" / kFolderName;
#else
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    const std::filesystem::path dataHome = FromEnvironment(environment("XDG_DATA_HOME"));
    if (dataHome.is_absolute())
        return dataHome / kFolderName;
    return home.empty() ? home : home / ".local" / "share" / kFolderName;
#endif
#endif
}

std::filesystem::path
ExclusionFolder(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder,
                [[maybe_unused]] const std::function<bool(const std::filesystem::path&)>& writable)
{
    std::error_code ec;
#if !defined(_WIN32)
    if (!programFolder.empty() && std::filesystem::is_regular_file(programFolder / kPortableMarkerName, ec))
        return programFolder;
    return dataFolder;
#else
    if (dataFolder.empty())
        return programFolder;
    // The Windows installer's per-user folder is writable, yet what the player keeps must
    // outlive an uninstall: a copy that came with an uninstaller is an installed one.
    if (std::filesystem::exists(programFolder / kUninstallerName, ec))
        return dataFolder;
    if (std::filesystem::exists(ExclusionFilePath(programFolder), ec) || writable(programFolder))
        return programFolder;
    return dataFolder;
#endif
}

} // namespace pykora
