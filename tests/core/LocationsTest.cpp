// SPDX-License-Identifier: GPL-3.0-or-later
#include "Locations.h"

#include "Exclusions.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using pykora::ExclusionFolder;
using pykora::UserDataFolder;

// An environment made of the given variables only.
pykora::EnvironmentLookup Environment(const std::map<std::string, std::string>& variables)
{
    // The lambda keeps its own copy of the map, so each pointer it returns stays valid for as long
    // as the lookup lives. A name missing from the map reads as unset (nullptr), which differs
    // from a variable set to the empty string.
    return [variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
}

#ifdef _WIN32
// On Windows the uninstaller beside the program marks an installed copy. It wins over both a
// writable folder and an exclusion file; without it, either of those makes the copy portable.
TEST(ExclusionFolderTest, PortableCopyOrInstalledCopy)
{
    TempFolder root;
    const std::filesystem::path program = root / "bin";
    const std::filesystem::path data = root / "data";
    std::filesystem::create_directories(program);

    struct Case {
        const char* what;
        bool fileBeside;
        bool programWritable;
        bool uninstaller;
        std::filesystem::path expected;
    };
    // Rows give the file, the probe's answer and the uninstaller in that order. For example,
    // writable with the uninstaller present still gives the data folder.
    const Case cases[] = {
        {"a file beside a read-only program wins", true, false, false, program},
        {"a writable folder without the file is a portable copy", false, true, false, program},
        {"both", true, true, false, program},
        {"an installed copy uses the data folder", false, false, false, data},
        {"the installer's writable per-user folder is still an installed copy", false, true, true, data},
        {"so is one where a file was put beside it", true, true, true, data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first so that no case inherits the setup of the one before it.
        std::filesystem::remove(pykora::ExclusionFilePath(program));
        std::filesystem::remove(program / pykora::kUninstallerName);
        if (c.fileBeside)
            WriteBytes(pykora::ExclusionFilePath(program), "800\r\n");
        if (c.uninstaller)
            WriteBytes(program / pykora::kUninstallerName, "MZ");
        const bool writable = c.programWritable;
        std::filesystem::path asked;
        // The probe records which folder it was asked about and answers with the case's
        // writability, so the test controls rights without touching real permissions.
        const auto probe = [&](const std::filesystem::path& folder) {
            asked = folder;
            return writable;
        };
        EXPECT_EQ(ExclusionFolder(program, data, probe), c.expected);
        // The probed folder is checked only when neither the file nor the uninstaller is present.
        // Those are the cases whose answer rests on the probe alone.
        if (!c.fileBeside && !c.uninstaller) {
            EXPECT_EQ(asked, program) << "the program's folder is the one whose rights count";
        }
    }
}

TEST(ExclusionFolderTest, NoDataFolderKeepsTheProgramFolder)
{
    TempFolder root;
    // An empty data folder leaves nowhere else to go, so even a read-only program folder is
    // returned.
    EXPECT_EQ(ExclusionFolder(root.path(), {}, [](const std::filesystem::path&) { return false; }),
              root.path());
}
#else
// Neither a list nor the right to write beside the program makes a copy portable: root may
// write /usr/bin, and a file left there would outlive the package. Only the marker does.
TEST(ExclusionFolderTest, OnlyTheMarkerMakesAPortableCopy)
{
    TempFolder root;
    const std::filesystem::path program = root / "bin";
    const std::filesystem::path data = root / "data";
    const std::filesystem::path marker = program / pykora::kPortableMarkerName;

    // The Folder case shows a directory with the marker's name does not count. LinkToFile shows a
    // symbolic link to a file does count.
    enum class Marker { None, File, LinkToFile, Folder };
    struct Case {
        const char* what;
        bool fileBeside;
        bool programWritable;
        Marker marker;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"an installed copy", false, false, Marker::None, data},
        {"a list beside the program", true, false, Marker::None, data},
        {"a folder the user may write, with a list", true, true, Marker::None, data},
        {"the marker", false, false, Marker::File, program},
        {"the marker and a list", true, true, Marker::File, program},
        {"the marker through a link", false, false, Marker::LinkToFile, program},
        {"a folder of the marker's name is none", true, true, Marker::Folder, data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all is needed because a marker left as a folder or link makes the program folder
        // non-empty, and plain remove would fail on it. The folder is then recreated for the next
        // case.
        std::filesystem::remove_all(program);
        std::filesystem::create_directories(program);
        if (c.fileBeside)
            WriteBytes(pykora::ExclusionFilePath(program), "800\r\n");
        switch (c.marker) {
        case Marker::None:
            break;
        case Marker::File:
            WriteBytes(marker, "");
            break;
        case Marker::LinkToFile:
            WriteBytes(root / "marker", "");
            // The link target lies outside the program folder, so the marker is only reachable
            // through the link itself.
            std::filesystem::create_symlink(root / "marker", marker);
            break;
        case Marker::Folder:
            std::filesystem::create_directories(marker);
            break;
        }
        const bool writable = c.programWritable;
        EXPECT_EQ(ExclusionFolder(program, data, [writable](const std::filesystem::path&) { return writable; }),
                  c.expected);
    }
}

TEST(ExclusionFolderTest, NoDataFolderAndNoMarkerIsNowhere)
{
    TempFolder root;
    // With no data folder, a list beside the program and a writable probe still give an empty
    // path. Adding the marker then gives the program folder, here through the overload without a
    // probe.
    WriteBytes(pykora::ExclusionFilePath(root.path()), "800\r\n");
    EXPECT_EQ(ExclusionFolder(root.path(), {}, [](const std::filesystem::path&) { return true; }),
              std::filesystem::path());
    WriteBytes(root / pykora::kPortableMarkerName, "");
    EXPECT_EQ(ExclusionFolder(root.path(), {}), root.path());
}
#endif

// This test uses the real writability check instead of an injected probe, so it depends on the
// file system's actual rights.
TEST(ExclusionFolderTest, RealRightsOfAFolder)
{
    TempFolder root;
    const std::filesystem::path data = root / "data";
    // A fresh folder of ours is writable: a portable copy on Windows; elsewhere that takes
    // the marker.
    EXPECT_TRUE(pykora::IsWritableFolder(root.path()));
#ifdef _WIN32
    EXPECT_EQ(ExclusionFolder(root.path(), data), root.path());
#else
    EXPECT_EQ(ExclusionFolder(root.path(), data), data);
#endif
    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(pykora::IsWritableFolder(root / "missing"));
    EXPECT_EQ(ExclusionFolder(root / "missing", data), data);
#ifndef _WIN32
    // Root writes anywhere; Windows has no read-only folder to make.
    if (geteuid() != 0) {
        // Read and execute stay so the folder can still be listed and entered; only write is taken
        // away. Root is skipped because it writes regardless of these bits.
        std::filesystem::permissions(root.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(pykora::IsWritableFolder(root.path()));
        EXPECT_EQ(ExclusionFolder(root.path(), data), data);
    }
#endif
}

#if !defined(_WIN32) && !defined(__APPLE__)
// XDG_DATA_HOME is used only when it is set, non-empty and absolute. Otherwise HOME plus
// .local/share applies, so "rel/data" gives /home/a/.local/share/Pykora. Without HOME the result
// is an empty path.
TEST(UserDataFolderTest, FollowsTheXdgRules)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"data home set", {{"HOME", "/home/a"}, {"XDG_DATA_HOME", "/srv/data"}}, "/srv/data/Pykora"},
        {"data home unset", {{"HOME", "/home/a"}}, "/home/a/.local/share/Pykora"},
        {"data home empty", {{"HOME", "/home/a"}, {"XDG_DATA_HOME", ""}}, "/home/a/.local/share/Pykora"},
        {"relative data home is ignored",
         {{"HOME", "/home/a"}, {"XDG_DATA_HOME", "rel/data"}},
         "/home/a/.local/share/Pykora"},
        {"no home at all", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own lookup, so the process's real environment never affects the
        // result.
        EXPECT_EQ(UserDataFolder(Environment(c.variables)), c.expected);
    }
}
#endif

#ifdef _WIN32
TEST(UserDataFolderTest, RoamingAppDataOfAnyUserName)
{
    // A user name the ANSI code page cannot hold still gives the right folder.
    const std::wstring name = L"C:\\Users\\山田　太郎 ☃\\AppData\\Roaming";
    // The no-argument call picks up the variable just set, including characters outside the ANSI
    // code page. The empty lookup sees no APPDATA and gives an empty path.
    ASSERT_EQ(_wputenv_s(L"APPDATA", name.c_str()), 0);
    EXPECT_EQ(UserDataFolder().wstring(), name + L"\\Pykora");
    EXPECT_EQ(UserDataFolder(Environment({})), std::filesystem::path());
}
#endif

} // namespace
