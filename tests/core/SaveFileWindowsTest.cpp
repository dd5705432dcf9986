// SPDX-License-Identifier: GPL-3.0-or-later
// How a save treats what stands at the target on Windows: replacing a file, read-only and
// hidden files, folders and devices, a file another program holds open, and the temporary
// files of killed saves; when a folder that refuses a new file gets the file rewritten in place.
#include "Errors.h"
#include "Messages.h"
#include "TestFiles.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

#include <chrono>
#include <initializer_list>
#include <memory>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::set<std::wstring> NamesIn(const fs::path& folder)
{
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().wstring());
    return names;
}

DWORD AttributesOf(const fs::path& path)
{
    return GetFileAttributesW(path.c_str());
}

// Holds a file open as another program might, for the life of the object.
class OpenElsewhere {
public:
    OpenElsewhere(const fs::path& path, DWORD share)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~OpenElsewhere()
    {
        if (ok())
            CloseHandle(handle_);
    }
    OpenElsewhere(const OpenElsewhere&) = delete;
    OpenElsewhere& operator=(const OpenElsewhere&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The contents of every file in folder but hidden temporary ones (none without the folder).
std::multiset<std::string> ContentsIn(const fs::path& folder)
{
    std::multiset<std::string> contents;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().wstring().front() != L'.')
            contents.insert(ReadBytes(entry.path()));
    return contents;
}

// The create error of path as the user reads it, with the lines below it.
std::string CreateError(const fs::path& path, std::initializer_list<std::string_view> lines)
{
    std::string text = "ファイル " + pykora::PathText(path) + " を作成できません";
    for (const std::string_view line : lines)
        if (!line.empty())
            (text += '\n') += line;
    return text;
}

pykora::SaveOptions Failing(const fs::path& recovery, std::vector<std::pair<pykora::SaveStep, DWORD>> faults)
{
    return {.recoveryFolder = recovery, .fault = [faults](pykora::SaveStep step) {
                for (const auto& [at, error] : faults)
                    if (at == step)
                        return static_cast<int>(error);
                return 0;
            }};
}

// Lines of a roster, rows of them.
std::string RosterOf(int rows, char digit)
{
    std::string bytes;
    for (int i = 0; i < rows; ++i) {
        bytes += "\x83\x7c\x83\x80" + std::to_string(i);
        for (int slot = 0; slot < 10; ++slot)
            bytes += '\t' + std::string(5, digit);
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

TEST(SaveFileWindows, ReplacesAnExistingFileAndKeepsHowItShows)
{
    struct Case {
        const char* what;
        const wchar_t* name;
        DWORD attributes; // of the old file; 0: no old file
    };
    const Case cases[] = {
        {"new file", L"roster.txt", 0},
        {"plain old file", L"roster.txt", FILE_ATTRIBUTE_ARCHIVE},
        {"hidden old file", L"roster.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"Japanese name with blanks", L"キャラ 一覧　その２.TXT", FILE_ATTRIBUTE_ARCHIVE},
        {"new file, Japanese name", L"新しい キャラ.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path path = folder.path() / c.name;
        if (c.attributes) {
            WriteBytes(path, "old\r\n");
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));
        }
        pykora::WriteFileBytes(path, "new\r\n");
        EXPECT_EQ(ReadBytes(path), "new\r\n");
        // The temporary file was hidden; the saved file shows as the old one did.
        const DWORD hidden = AttributesOf(path) & FILE_ATTRIBUTE_HIDDEN;
        EXPECT_EQ(hidden, c.attributes & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(NamesIn(folder.path()), std::set<std::wstring>{c.name});
    }
}

TEST(SaveFileWindows, WhatMayNotBeWrittenIsRefusedAndLeftAlone)
{
    TempFolder folder;
    const fs::path readOnly = folder / "readonly.txt";
    WriteBytes(readOnly, "old\r\n");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const fs::path dir = folder / "dir.txt";
    fs::create_directory(dir);

    using pykora::CreateFailure;
    const std::pair<fs::path, CreateFailure> cases[] = {
        {readOnly, CreateFailure::ReadOnlyFile},
        {dir, CreateFailure::Folder},
        {fs::path(L"NUL"), CreateFailure::NotAFile},
        {folder / "NUL", CreateFailure::NotAFile},
    };
    for (const auto& [path, failure] : cases) {
        SCOPED_TRACE(path.string());
        try {
            pykora::WriteFileBytes(path, "x\r\n");
            ADD_FAILURE() << "written";
        } catch (const pykora::FileCreateError& error) {
            // Why, for a front end to say.
            EXPECT_EQ(error.Problem().failure, failure);
        }
    }
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(readOnly), "old\r\n");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(NamesIn(folder.path()), (std::set<std::wstring>{L"readonly.txt", L"dir.txt"}));
}

TEST(SaveFileWindows, AFileHeldOpenElsewhere)
{
    // Another program reading the file without letting it be replaced: the save fails and
    // the old file stays whole. One that allows it (as editors and viewers mostly do) does
    // not stop the save.
    struct Case {
        const char* what;
        DWORD share;
        bool saved;
    };
    const Case cases[] = {
        {"open for reading only", FILE_SHARE_READ, false},
        {"open, replacing allowed", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path path = folder / "roster.txt";
        WriteBytes(path, "old\r\n");
        {
            const OpenElsewhere other(path, c.share);
            ASSERT_TRUE(other.ok());
            if (c.saved) {
                EXPECT_NO_THROW(pykora::WriteFileBytes(path, "new\r\n"));
            } else {
                try {
                    pykora::WriteFileBytes(path, "new\r\n");
                    ADD_FAILURE() << "written";
                } catch (const pykora::FileCreateError& error) {
                    EXPECT_EQ(error.Problem().failure, pykora::CreateFailure::InUse);
                }
            }
        }
        EXPECT_EQ(ReadBytes(path), c.saved ? "new\r\n" : "old\r\n");
        EXPECT_EQ(NamesIn(folder.path()), std::set<std::wstring>{L"roster.txt"});
    }
}

TEST(SaveFileWindows, AReaderThatLetsGoInAMomentDoesNotStopTheSave)
{
    // A virus scanner or indexer holds the file for a moment, without letting it be replaced.
    TempFolder folder;
    const fs::path path = folder / "roster.txt";
    WriteBytes(path, "old\r\n");
    auto other = std::make_unique<OpenElsewhere>(path, FILE_SHARE_READ);
    ASSERT_TRUE(other->ok());
    std::thread letGo([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.reset();
    });
    EXPECT_NO_THROW(pykora::WriteFileBytes(path, "new\r\n"));
    letGo.join();
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(NamesIn(folder.path()), std::set<std::wstring>{L"roster.txt"});
}

TEST(SaveFileWindows, OnlyAFolderThatRefusesForWantOfPermissionGetsTheFileRewrittenInPlace)
{
    // What making the temporary file failed with decides: only a refusal of access leads to a
    // rewrite in place; the rest would hit it just the same, so the save fails untouched.
    namespace m = pykora::messages;
    struct Case {
        const char* what;
        DWORD error;
        bool inPlace;
        std::string_view reason;
    };
    const Case cases[] = {
        {"access denied", ERROR_ACCESS_DENIED, true, ""},
        {"disk full", ERROR_DISK_FULL, false, m::kNoSpace},
        {"disk full for the handle", ERROR_HANDLE_DISK_FULL, false, m::kNoSpace},
        {"quota", ERROR_DISK_QUOTA_EXCEEDED, false, m::kQuota},
        {"write-protected medium", ERROR_WRITE_PROTECT, false, m::kReadOnlyDisk},
        {"device error", ERROR_IO_DEVICE, false, m::kDeviceError},
        {"too many open files", ERROR_TOO_MANY_OPEN_FILES, false, m::kTooManyFiles},
        {"path not found", ERROR_PATH_NOT_FOUND, false, ""},
    };
    const std::string oldBytes = RosterOf(100, '1');
    const std::string newBytes = RosterOf(150, '2');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path path = folder / "roster.txt";
        WriteBytes(path, oldBytes);
        const auto before = FileIdentity(path);
        const fs::path recovery = folder / "recovery";
        bool saved = false;
        try {
            pykora::WriteFileBytes(path, newBytes,
                                   Failing(recovery, {{pykora::SaveStep::CreateTemporary, c.error}}));
            saved = true;
        } catch (const pykora::FileCreateError& error) {
            EXPECT_EQ(error.what(), CreateError(path, {c.reason}));
        }
        EXPECT_EQ(saved, c.inPlace);
        EXPECT_EQ(ReadBytes(path), c.inPlace ? newBytes : oldBytes);
        EXPECT_EQ(FileIdentity(path), before);
        EXPECT_EQ(ContentsIn(recovery),
                  c.inPlace ? std::multiset<std::string>{oldBytes} : std::multiset<std::string>{});
    }
}

TEST(SaveFileWindows, ARewriteInPlaceReservesTheRoomAndKeepsTheOldBytesFirst)
{
    // Every case is a rewrite in place (access to the folder denied); the real file is
    // reserved, rewritten and cut.
    namespace m = pykora::messages;
    struct Case {
        const char* what;
        int newRows;
        DWORD reserveError;  // the reservation fails with this
        DWORD rewriteError;  // the rewrite fails with this once the new bytes are written
        bool recoveryIsAFile;
        bool saved;
        bool kept; // a copy holds the old bytes
        std::string_view reason;
    };
    const Case cases[] = {
        {"longer", 150, 0, 0, false, true, true, ""},
        {"shorter", 3, 0, 0, false, true, true, ""},
        {"empty", 0, 0, 0, false, true, true, ""},
        {"longer, no reservation: the file grows", 150, ERROR_INVALID_FUNCTION, 0, false, true, true, ""},
        {"disk full at the reservation", 150, ERROR_DISK_FULL, 0, false, false, false, m::kNoSpace},
        {"quota at the reservation", 150, ERROR_DISK_QUOTA_EXCEEDED, 0, false, false, false, m::kQuota},
        {"no copy can be kept", 150, 0, 0, true, false, false, ""},
        {"longer, device error midway", 150, 0, ERROR_IO_DEVICE, false, false, true, m::kDeviceError},
        {"shorter, device error midway", 3, 0, ERROR_IO_DEVICE, false, false, true, m::kDeviceError},
    };
    const std::string oldBytes = RosterOf(100, '1');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path path = folder / "roster.txt";
        WriteBytes(path, oldBytes);
        const auto before = FileIdentity(path);
        const fs::path recovery = folder / "recovery";
        if (c.recoveryIsAFile)
            WriteBytes(recovery, "mine");
        else
            fs::create_directory(recovery);
        const std::string newBytes = RosterOf(c.newRows, '2');
        bool saved = false;
        try {
            pykora::WriteFileBytes(path, newBytes,
                                   Failing(recovery, {{pykora::SaveStep::CreateTemporary, ERROR_ACCESS_DENIED},
                                                      {pykora::SaveStep::Reserve, c.reserveError},
                                                      {pykora::SaveStep::Rewrite, c.rewriteError}}));
            saved = true;
        } catch (const pykora::FileCreateError& error) {
            if (c.recoveryIsAFile) {
                EXPECT_EQ(error.what(),
                          CreateError(path, {pykora::messages::NoRecoveryCopy(pykora::PathText(recovery))}));
            } else if (c.kept) {
                ASSERT_FALSE(error.RecoveryCopy().empty());
                EXPECT_EQ(ReadBytes(error.RecoveryCopy()), oldBytes);
                EXPECT_EQ(error.what(),
                          CreateError(path, {c.reason, pykora::messages::OldContentsKept(
                                                           pykora::PathText(error.RecoveryCopy()), true)}));
            } else {
                EXPECT_EQ(error.what(), CreateError(path, {c.reason}));
            }
        }
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(ReadBytes(path), c.saved ? newBytes : oldBytes);
        EXPECT_EQ(fs::file_size(path), c.saved ? newBytes.size() : oldBytes.size());
        EXPECT_EQ(FileIdentity(path), before);
        if (c.recoveryIsAFile)
            EXPECT_EQ(ReadBytes(recovery), "mine");
        else
            EXPECT_EQ(ContentsIn(recovery),
                      c.kept ? std::multiset<std::string>{oldBytes} : std::multiset<std::string>{});
        EXPECT_EQ(NamesIn(folder.path()), (std::set<std::wstring>{L"roster.txt", L"recovery"}));
    }
}
