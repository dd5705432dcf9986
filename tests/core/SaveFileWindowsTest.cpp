// How a save treats what stands at the target on Windows: replacing a file, read-only and
// hidden files, folders and devices, a file another program holds open, and the temporary
// files of killed saves.
#include "Errors.h"
#include "TestFiles.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>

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

    for (const fs::path& path : {readOnly, dir, fs::path(L"NUL"), folder / "NUL"}) {
        SCOPED_TRACE(path.string());
        EXPECT_THROW(pykora::WriteFileBytes(path, "x\r\n"), pykora::FileCreateError);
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
            if (c.saved)
                EXPECT_NO_THROW(pykora::WriteFileBytes(path, "new\r\n"));
            else
                EXPECT_THROW(pykora::WriteFileBytes(path, "new\r\n"), pykora::FileCreateError);
        }
        EXPECT_EQ(ReadBytes(path), c.saved ? "new\r\n" : "old\r\n");
        EXPECT_EQ(NamesIn(folder.path()), std::set<std::wstring>{L"roster.txt"});
    }
}
