// SPDX-License-Identifier: GPL-3.0-or-later
#include "Recovery.h"
#include "Locations.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace pykora;

namespace {

std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// UTF-8 text as gtest prints it.
std::string Utf8(const std::u8string& text)
{
    return std::string(text.begin(), text.end());
}

// A local time as the copies are named by it.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Sets a file's modification time to hours after a fixed point.
void SetAge(const std::filesystem::path& path, int hours)
{
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::filesystem::last_write_time(path, base + std::chrono::hours(hours));
}

// Symbolic links need a privilege on Windows; where they cannot be made the test is skipped.
bool MakeLink(const std::filesystem::path& target, const std::filesystem::path& link, bool folder)
{
    std::error_code ec;
    if (folder)
        std::filesystem::create_directory_symlink(target, link, ec);
    else
        std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

} // namespace

TEST(Recovery, CopyNames)
{
    struct Case {
        const char* name;
        bool copy;
    };
    const Case cases[] = {
        {"pykora-recovery-20261216-070509.txt", true},
        {"pykora-recovery-20261216-070509_2.txt", true},
        {"pykora-recovery-20261216-070509_123456789.txt", true},
        {"pykora-recovery-20261216-070509_1.txt", false},
        {"pykora-recovery-20261216-070509_02.txt", false},
        {"pykora-recovery-20261216-070509_.txt", false},
        {"pykora-recovery-20261216-070509_1234567890.txt", false},
        {"pykora-recovery-20261216-070509.TXT", false},
        {"pykora-recovery-20261216-070509.txt.bak", false},
        {"pykora-recovery-2026121-070509.txt", false},
        {"pykora-recovery-20261216_070509.txt", false},
        {"pykora-recovery-2026121x-070509.txt", false},
        {"pykora-recovery-20261216-070509-x.txt", false},
        {"pykora-recovery-20261216-070509-before-save.txt", true},
        {"pykora-recovery-20261216-070509-before-save_2.txt", true},
        {"pykora-recovery-20261216-070509-before-save_1.txt", false},
        {"pykora-recovery-20261216-070509-before.txt", false},
        {"pykora-recovery-20261216-070509_2-before-save.txt", false},
        {"Pykora-recovery-20261216-070509.txt", false},
        {"my pykora-recovery-20261216-070509.txt", false},
        // The names of earlier versions could be anybody's.
        {"20261216-070509.txt", false},
        {"notes.txt", false},
        // Named after the roster's file too.
        {"pykora-recovery-20261216-070509 CharList.txt", true},
        {"pykora-recovery-20261216-070509 CharList.TXT", true},
        {"pykora-recovery-20261216-070509_2 CharList.txt", true},
        {"pykora-recovery-20261216-070509 my roster_2.txt", true},
        {"pykora-recovery-20261216-070509 \xe5\x90\x8d\xe7\xb0\xbf.txt", true},
        {"pykora-recovery-20261216-070509-before-save CharList.txt", true},
        {"pykora-recovery-20261216-070509 CharList", false},
        {"pykora-recovery-20261216-070509 CharList.txt.bak", false},
        {"pykora-recovery-20261216-070509 ", false},
        {"pykora-recovery-20261216-070509_1 CharList.txt", false},
        {"pykora-recovery-20261216-070509-CharList.txt", false},
        {"pykora-recovery-20261216-070509CharList.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRecoveryCopyName(c.name), c.copy) << c.name;
}

TEST(Recovery, CopiesAreNamedByTimeAndUniqueWithinASecond)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    const std::time_t now = LocalTime(2026, 12, 16, 7, 5, 9);
    const std::filesystem::path first = WriteRecoveryCopy(folder, "a\t12345\r\n", now);
    const std::filesystem::path second = WriteRecoveryCopy(folder, "b\t54321\r\n", now);
    const std::filesystem::path third = WriteRecoveryCopy(folder, "c\r\n", now);
    EXPECT_EQ(first, folder / "pykora-recovery-20261216-070509.txt");
    EXPECT_EQ(second, folder / "pykora-recovery-20261216-070509_2.txt");
    EXPECT_EQ(third, folder / "pykora-recovery-20261216-070509_3.txt");
    EXPECT_EQ(ReadBytes(first), "a\t12345\r\n");
    EXPECT_EQ(ReadBytes(second), "b\t54321\r\n");
}

// A roster's copy is named after its file too, so that the player sees whose it is and 復元…
// can offer that file again; copies of earlier versions name none.
TEST(Recovery, CopiesAreNamedAfterTheirRoster)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    const std::time_t now = LocalTime(2026, 12, 16, 7, 5, 9);
    const std::filesystem::path roster = temp.path() / "rosters" / "CharList.TXT";
    const std::filesystem::path first = WriteRecoveryCopy(folder, "a\r\n", now, {}, RecoveryCopyKind::Unsaved, roster);
    const std::filesystem::path second = WriteRecoveryCopy(folder, "b\r\n", now, {}, RecoveryCopyKind::Unsaved, roster);
    EXPECT_EQ(first, folder / "pykora-recovery-20261216-070509 CharList.TXT");
    EXPECT_EQ(second, folder / "pykora-recovery-20261216-070509_2 CharList.TXT");
    EXPECT_EQ(RecoveryCopyRosterName(first), "CharList.TXT");
    EXPECT_EQ(RecoveryCopyRosterName(second), "CharList.TXT");
    EXPECT_EQ(ListRecoveryCopies(folder).size(), 2u);

    struct Case {
        const char8_t* roster;
        const char8_t* copy;   // the copy's name after the time
        const char8_t* read;   // the roster's name read back from it
    };
    const std::u8string longName(200, u8'x');
    const Case cases[] = {
        {u8"名簿.txt", u8" 名簿.txt", u8"名簿.txt"},
        {u8"roster", u8" roster.txt", u8"roster.txt"},
        {u8"roster.dat", u8" roster.dat.txt", u8"roster.dat.txt"},
        {u8"a b_2.txt", u8" a b_2.txt", u8"a b_2.txt"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path copy =
            WriteRecoveryCopy(folder, "x\r\n", now + 60, {}, RecoveryCopyKind::Unsaved, temp.path() / c.roster);
        EXPECT_EQ(Utf8(copy.filename().u8string()), Utf8(u8"pykora-recovery-20261216-070609" + std::u8string(c.copy)));
        EXPECT_EQ(Utf8(RecoveryCopyRosterName(copy).u8string()), Utf8(c.read));
        EXPECT_TRUE(std::filesystem::exists(copy));
        // The next case's copy of that second is the first again.
        std::filesystem::remove(copy);
    }
    // A long name is cut, where a character ends, and still ends in .txt.
    std::u8string longJapanese;
    for (int i = 0; i < 100; ++i)
        longJapanese += u8"名";
    for (const std::u8string& name : {longName, longJapanese}) {
        const std::filesystem::path copy = WriteRecoveryCopy(folder, "x\r\n", now + 120, {}, RecoveryCopyKind::Unsaved,
                                                             temp.path() / (name + u8".txt"));
        const std::u8string read = RecoveryCopyRosterName(copy).u8string();
        EXPECT_LE(read.size(), 124u);
        EXPECT_TRUE(read.ends_with(u8".txt"));
        EXPECT_EQ(Utf8(read.substr(0, read.size() - 4)), Utf8(name.substr(0, read.size() - 4)));
        EXPECT_TRUE(std::filesystem::exists(copy));
    }
    // The names of earlier versions, and of a roster of no file, name no roster.
    EXPECT_EQ(RecoveryCopyRosterName(WriteRecoveryCopy(folder, "x\r\n", now)), std::filesystem::path());
    EXPECT_EQ(RecoveryCopyRosterName(folder / "pykora-recovery-20261216-070509_2.txt"), std::filesystem::path());
    EXPECT_EQ(RecoveryCopyRosterName(folder / "notes.txt"), std::filesystem::path());

    // A copy is written over only while it is named after the same roster: a roster under
    // another name gets a copy of its own.
    const std::filesystem::path other = temp.path() / "Other.txt";
    EXPECT_EQ(RewriteRecoveryCopy(folder, first, "c\r\n", now + 200, {}, roster), first);
    EXPECT_EQ(ReadBytes(first), "c\r\n");
    const std::filesystem::path moved = RewriteRecoveryCopy(folder, first, "d\r\n", now + 200, {}, other);
    EXPECT_NE(moved, first);
    EXPECT_EQ(RecoveryCopyRosterName(moved), "Other.txt");
    EXPECT_EQ(ReadBytes(first), "c\r\n");
    EXPECT_NE(RewriteRecoveryCopy(folder, moved, "e\r\n", now + 200), moved);
}

TEST(Recovery, PruningGoesByModificationTimeAndSparesTheNewCopy)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    // Twenty copies whose names are later than the clock will say: it was set back.
    for (int i = 0; i < kRecoveryCopiesKept; ++i)
        SetAge(WriteRecoveryCopy(folder, "x\r\n", LocalTime(2030, 1, 1 + i, 12, 0, 0)), i);
    // Not ours: a file of the user's, a name of an earlier version, another extension.
    WriteBytes(folder / "notes.txt", "mine");
    WriteBytes(folder / "20250101-000000.txt", "mine");
    WriteBytes(folder / "pykora-recovery-20250101-000000.bak", "mine");
    for (const char* name : {"notes.txt", "20250101-000000.txt", "pykora-recovery-20250101-000000.bak"})
        SetAge(folder / name, -100);

    const std::filesystem::path fresh = WriteRecoveryCopy(folder, "new\r\n", LocalTime(2026, 2, 1, 12, 0, 0));
    const std::vector<std::string> names = Names(folder);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kRecoveryCopiesKept) + 3);
    EXPECT_TRUE(Has(names, "pykora-recovery-20260201-120000.txt"));
    EXPECT_EQ(ReadBytes(fresh), "new\r\n");
    // The oldest by time went, though its name is not the earliest of the rest.
    EXPECT_FALSE(Has(names, "pykora-recovery-20300101-120000.txt"));
    EXPECT_TRUE(Has(names, "pykora-recovery-20300102-120000.txt"));
    for (const char* name : {"notes.txt", "20250101-000000.txt", "pykora-recovery-20250101-000000.bak"})
        EXPECT_TRUE(Has(names, name)) << name;

    // The listing shows the newest first.
    const std::vector<RecoveryCopy> copies = ListRecoveryCopies(folder);
    ASSERT_EQ(copies.size(), static_cast<std::size_t>(kRecoveryCopiesKept));
    EXPECT_EQ(copies.front().path, fresh);
    EXPECT_EQ(copies.back().path.filename(), "pykora-recovery-20300102-120000.txt");
}

TEST(Recovery, CopiesOfOneTimeGoInTheOrderOfTheirNumbers)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    const std::time_t now = LocalTime(2026, 3, 1, 9, 0, 0);
    // Copies of one second, of a roster of no file and of two named ones in turn: a file
    // system that keeps times to the second gives them all one time, and the later copy
    // must still come first, whatever roster it is named after.
    const std::filesystem::path rosters[] = {{}, temp.path() / "b.txt", temp.path() / "a.txt"};
    std::vector<std::filesystem::path> written;
    for (int i = 0; i < 12; ++i)
        written.push_back(WriteRecoveryCopy(folder, "x\r\n", now, {}, RecoveryCopyKind::Unsaved, rosters[i % 3]));
    // One time for all, to the second, as such a file system keeps it.
    const auto second = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now());
    for (const auto& path : written)
        std::filesystem::last_write_time(path, second);
    const std::vector<RecoveryCopy> copies = ListRecoveryCopies(folder);
    ASSERT_EQ(copies.size(), written.size());
    // _12 before _2: numbers, not text.
    for (std::size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(copies[i].path, written[written.size() - 1 - i]) << i;
}

TEST(Recovery, NothingIsRemovedThroughALink)
{
    struct Case {
        const char* what;
        bool folderIsLink;  // the recovery folder is a link to the user's folder
        bool entryIsLink;   // a link named like a copy points at a file of the user's
    };
    const Case cases[] = {
        {"folder link", true, false},
        {"entry link", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::filesystem::path user = temp / "user";
        std::filesystem::create_directories(user);
        const std::filesystem::path folder = RecoveryFolder(temp.path());
        if (c.folderIsLink) {
            if (!MakeLink(user, folder, true))
                GTEST_SKIP() << "no symbolic links here";
        } else {
            std::filesystem::create_directories(folder);
        }
        // The user's own files, named as copies would be.
        for (int i = 0; i < kRecoveryCopiesKept + 3; ++i) {
            const std::string name = "pykora-recovery-2020010" + std::to_string(1 + i % 9) + "-0000" +
                                     std::to_string(10 + i) + ".txt";
            WriteBytes(user / name, "user's");
            SetAge(user / name, i - 100);
            if (c.entryIsLink && !c.folderIsLink) {
                if (!MakeLink(user / name, folder / name, false))
                    GTEST_SKIP() << "no symbolic links here";
                SetAge(user / name, i - 100);
            }
        }
        const std::size_t before = Names(user).size();

        const std::filesystem::path fresh = WriteRecoveryCopy(folder, "new\r\n", LocalTime(2026, 5, 1, 8, 0, 0));
        EXPECT_EQ(ReadBytes(fresh), "new\r\n");
        EXPECT_EQ(Names(user).size(), before + (c.folderIsLink ? 1 : 0));
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path() != fresh) {
                EXPECT_EQ(ReadBytes(entry.path()), "user's") << entry.path();
            }
        }
        // Nor by the removal of a single copy.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path() != fresh) {
                EXPECT_FALSE(RemoveRecoveryCopy(entry.path())) << entry.path();
                break;
            }
        }
        EXPECT_EQ(RemoveRecoveryCopy(fresh), !c.folderIsLink);
        EXPECT_EQ(ListRecoveryCopies(folder).size(), c.entryIsLink ? 0u : Names(user).size());
    }
}

TEST(Recovery, RewritingKeepsOneCopyAndStartsAfreshWhenItIsGone)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    const std::time_t now = LocalTime(2026, 4, 1, 10, 0, 0);
    const std::filesystem::path first = RewriteRecoveryCopy(folder, {}, "one\r\n", now);
    EXPECT_EQ(RewriteRecoveryCopy(folder, first, "two\r\n", now + 5), first);
    EXPECT_EQ(ReadBytes(first), "two\r\n");
    EXPECT_EQ(Names(folder).size(), 1u);

    // A path that is no copy of ours is never written: a new copy is made instead.
    WriteBytes(folder / "notes.txt", "mine");
    const std::filesystem::path other = RewriteRecoveryCopy(folder, folder / "notes.txt", "three\r\n", now + 9);
    EXPECT_NE(other, folder / "notes.txt");
    EXPECT_EQ(ReadBytes(folder / "notes.txt"), "mine");
    EXPECT_EQ(ReadBytes(other), "three\r\n");

    EXPECT_TRUE(RemoveRecoveryCopy(first));
    EXPECT_FALSE(RemoveRecoveryCopy(folder / "notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(first));
    const std::filesystem::path again = RewriteRecoveryCopy(folder, first, "four\r\n", now + 20);
    EXPECT_EQ(ReadBytes(again), "four\r\n");
}

// The copies hold the player's rosters, which may be private: the folder and every copy are
// the user's alone from the start, whatever the umask, and a folder an earlier version left
// open to others is closed.
TEST(Recovery, CopiesAndTheirFolderAreTheUsersAlone)
{
#ifdef _WIN32
    GTEST_SKIP() << "the user's profile keeps its own access list";
#else
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool folderThere;      // an earlier version made the folder with the usual mode
        bool rewrite;          // the copy written over an existing one
    };
    const Case cases[] = {
        {"new folder", false, false},
        {"open folder left behind", true, false},
        {"rewritten copy", true, true},
    };
    const mode_t mask = ::umask(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const fs::path folder = RecoveryFolder(temp.path());
        if (c.folderThere) {
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::all);
        }
        fs::path copy = WriteRecoveryCopy(folder, "private\r\n", LocalTime(2026, 6, 1, 9, 0, 0));
        if (c.rewrite)
            copy = RewriteRecoveryCopy(folder, copy, "again\r\n", LocalTime(2026, 6, 1, 9, 0, 5));
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadBytes(copy), c.rewrite ? "again\r\n" : "private\r\n");
    }
    ::umask(mask);
#endif
}

// A copy dated in the future (a clock set back, or kept in local time by another system)
// says nothing of its age: it goes before any copy written now, and copies a running program
// still holds unsaved changes in are never pruned.
TEST(Recovery, CopiesFromTheFutureGoFirstAndHeldCopiesStay)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    const auto future = std::filesystem::file_time_type::clock::now() + std::chrono::hours(24 * 30);
    for (int i = 0; i < kRecoveryCopiesKept - 1; ++i)
        std::filesystem::last_write_time(WriteRecoveryCopy(folder, "later\r\n", LocalTime(2027, 1, 1 + i, 0, 0, 0)),
                                         future + std::chrono::hours(i));
    // The first roster's change, then a second roster opened over it and changed.
    const std::time_t now = LocalTime(2026, 7, 1, 12, 0, 0);
    const std::filesystem::path first = WriteRecoveryCopy(folder, "first\r\n", now);
    const std::filesystem::path second = WriteRecoveryCopy(folder, "second\r\n", now + 1, {first});
    EXPECT_EQ(ReadBytes(first), "first\r\n");
    EXPECT_EQ(ReadBytes(second), "second\r\n");
    EXPECT_EQ(ListRecoveryCopies(folder).size(), static_cast<std::size_t>(kRecoveryCopiesKept));

    // However many copies follow, the held ones stay and the count holds.
    std::filesystem::path last = second;
    for (int i = 0; i < kRecoveryCopiesKept + 5; ++i)
        last = WriteRecoveryCopy(folder, "more\r\n", now + 2 + i, {first, second});
    EXPECT_EQ(ReadBytes(first), "first\r\n");
    EXPECT_EQ(ReadBytes(second), "second\r\n");
    EXPECT_TRUE(std::filesystem::exists(last));
    EXPECT_EQ(ListRecoveryCopies(folder).size(), static_cast<std::size_t>(kRecoveryCopiesKept));
    for (const RecoveryCopy& copy : ListRecoveryCopies(folder))
        EXPECT_NE(ReadBytes(copy.path), "later\r\n") << copy.path;
}

// The old bytes of a file rewritten in place are the only whole copy until the rewrite ends:
// no pruning takes them. Once the file is whole again the copy is one like any other.
TEST(Recovery, BeforeSaveCopiesStayUntilReleased)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    const std::time_t now = LocalTime(2026, 8, 1, 8, 0, 0);
    const std::filesystem::path held =
        WriteRecoveryCopy(folder, "old\r\n", now, {}, RecoveryCopyKind::BeforeSave);
    EXPECT_EQ(held.filename(), "pykora-recovery-20260801-080000-before-save.txt");
    EXPECT_TRUE(IsBeforeSaveCopyName(held.filename().string()));
    SetAge(held, -1000);
    for (int i = 0; i < kRecoveryCopiesKept + 3; ++i)
        WriteRecoveryCopy(folder, "x\r\n", now + 1 + i);
    EXPECT_EQ(ReadBytes(held), "old\r\n");

    const std::filesystem::path released = ReleaseBeforeSaveCopy(held);
    EXPECT_EQ(released.filename(), "pykora-recovery-20260801-080000.txt");
    EXPECT_FALSE(std::filesystem::exists(held));
    EXPECT_EQ(ReadBytes(released), "old\r\n");
    EXPECT_FALSE(IsBeforeSaveCopyName(released.filename().string()));
    // Now the oldest, it is the next to go.
    WriteRecoveryCopy(folder, "y\r\n", now + 100);
    EXPECT_FALSE(std::filesystem::exists(released));
}

TEST(Recovery, FallbackFolderIsTheUsersOwn)
{
    struct Case {
        const char* runtime;
        const char* temp;
        std::string expected;  // empty: none
    };
#ifdef _WIN32
    GTEST_SKIP() << "%TEMP% on Windows";
#else
    const std::string uid = std::to_string(::geteuid());
    const Case cases[] = {
        {"/run/user/1000", "/var/tmp", "/run/user/1000/pykora-recovery"},
        {nullptr, "/var/tmp", "/var/tmp/pykora-recovery-" + uid},
        {"relative", nullptr, "/tmp/pykora-recovery-" + uid},
        {"", "", "/tmp/pykora-recovery-" + uid},
    };
    for (const Case& c : cases) {
        const auto lookup = [&](const char* name) -> const char* {
            if (std::string_view(name) == "XDG_RUNTIME_DIR")
                return c.runtime;
            if (std::string_view(name) == "TMPDIR")
                return c.temp;
            return nullptr;
        };
        EXPECT_EQ(FallbackRecoveryFolder(lookup), std::filesystem::path(c.expected))
            << (c.runtime ? c.runtime : "(unset)");
    }
#endif
}

// The fallback folder lies where every user may make folders: one that is a link, or that
// another user made first, is refused rather than written into.
TEST(Recovery, OnlyAFolderOfTheUsersOwnIsTakenWhereOthersMayWrite)
{
#ifdef _WIN32
    GTEST_SKIP() << "no shared temporary folder on Windows";
#else
    namespace fs = std::filesystem;
    TempFolder temp;
    const fs::path made = temp / "made";
    EXPECT_TRUE(MakeOwnPrivateFolder(made));
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);

    const fs::path planted = temp / "planted";
    fs::create_directories(temp / "elsewhere");
    if (MakeLink(temp / "elsewhere", planted, true)) {
        EXPECT_FALSE(MakeOwnPrivateFolder(planted));
        // Where the user put a link in a folder of the user's own, it is the user's choice.
        EXPECT_TRUE(MakePrivateFolder(planted));
    }
    const fs::path file = temp / "file";
    WriteBytes(file, "x");
    EXPECT_FALSE(MakeOwnPrivateFolder(file));

    if (::geteuid() == 0) {
        const fs::path others = temp / "others";
        fs::create_directories(others);
        ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(MakeOwnPrivateFolder(others));
    }
#endif
}
