// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>

namespace pykora {

// Where the files the user owns ("eliminate.txt") live. A portable copy (on Windows one
// unpacked into a folder of the user's; elsewhere one that says so by a marker file) keeps
// them beside the program; an installed copy keeps them in the user's data folder.

// Whether both paths name one existing file: the same path, a symbolic link to it, or a hard
// link. False when either does not exist.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Reads one environment variable as UTF-8; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The process's own environment.
const char* ProcessEnvironment(const char* name);

// Whether the user may create files in the folder.
bool IsWritableFolder(const std::filesystem::path& folder);

// Makes the folder and any missing parents. The folder itself is the user's alone (0700 on
// Unix) from the moment it exists, whatever the umask; an existing one of the user's own that
// others may enter is tightened. False when it is no folder and cannot be made one. A
// symbolic link to a folder is the user's own choice and left as it is. On Windows a folder
// under the user's profile inherits the profile's access list, which is the user's alone.
bool MakePrivateFolder(const std::filesystem::path& folder);
// As MakePrivateFolder, for a folder in a place other users share (the temporary folder):
// false unless it is a folder itself (no link), owned by the user and closed to others.
bool MakeOwnPrivateFolder(const std::filesystem::path& folder);

// Makes an empty file readable by the user alone (0600 on Unix) when none is there, and
// tightens an existing regular file of the user's own that others may read. False when it
// cannot be had. Nothing on Windows, where the user's profile keeps its access list.
bool MakePrivateFile(const std::filesystem::path& file);

// The program's folder in the user's data folder, the one the window finds through Qt:
// $XDG_DATA_HOME/Pykora (when that is an absolute path), else $HOME/.local/share/Pykora;
// %APPDATA%\Pykora on Windows, ~/Library/Application Support/Pykora on macOS.
// Empty when the environment names no home.
std::filesystem::path UserDataFolder(const EnvironmentLookup& environment = ProcessEnvironment);

// The uninstaller the Windows installer puts beside the program.
inline constexpr const char* kUninstallerName = "uninstall.exe";

// The file (of any contents) that makes a Unix copy portable when it sits beside the program.
inline constexpr const char* kPortableMarkerName = "pykora-portable";

// The folder of "eliminate.txt".
// Windows: the data folder for an installed copy (one with the installer's uninstaller beside
// it); else the program's folder when the file is there or the folder is writable by the
// user; else the data folder (when there is one).
// Elsewhere: the program's folder when kPortableMarkerName is a file there, else the data
// folder (empty when there is none). A folder the user may write says nothing there: root
// may write /usr/bin, and a file left there would outlive the package.
std::filesystem::path
ExclusionFolder(const std::filesystem::path& programFolder, const std::filesystem::path& dataFolder,
                const std::function<bool(const std::filesystem::path&)>& writable = IsWritableFolder);

} // namespace pykora
