// SPDX-License-Identifier: GPL-3.0-or-later
// How a save treats what stands at the target: links, rights, owners, special files, a
// read-only folder, a full disk and the temporary files of killed saves.
#include "Errors.h"
#include "Messages.h"
#include "TestFiles.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct stat StatOf(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        ADD_FAILURE() << "no file at " << path;
    return info;
}

std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// What a save in a child process ended with.
enum Outcome { Refused = 0, Saved = 1, OtherError = 2 };

int SaveAndTell(const fs::path& path, const std::string& bytes, const pykora::SaveOptions& options = {})
{
    try {
        pykora::WriteFileBytes(path, bytes, options);
        return Saved;
    } catch (const pykora::FileCreateError&) {
        return Refused;
    } catch (...) {
        return OtherError;
    }
}

// What a save ended with: saved, or the error's text, recovery copy and why.
struct Attempt {
    bool saved = false;
    std::string message;
    fs::path copy;
    pykora::CreateProblem problem;
};

Attempt Save(const fs::path& path, const std::string& bytes, const pykora::SaveOptions& options = {})
{
    try {
        pykora::WriteFileBytes(path, bytes, options);
        return {true, {}, {}, {}};
    } catch (const pykora::FileCreateError& error) {
        return {false, error.what(), error.RecoveryCopy(), error.Problem()};
    }
}

// The same save as a user without special rights (see AsUnprivilegedUser): root runs it in a
// child process that hands the outcome back through a pipe.
Attempt SaveAsUnprivilegedUser(const fs::path& path, const std::string& bytes,
                               const pykora::SaveOptions& options)
{
    if (geteuid() != 0)
        return Save(path, bytes, options);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0)
            _exit(90);
        const Attempt attempt = Save(path, bytes, options);
        const std::string told = (attempt.saved ? "S" : "R") + attempt.copy.string() + '\0' + attempt.message +
                                 '\0' + std::to_string(static_cast<int>(attempt.problem.failure));
        const bool sent = ::write(pipeEnds[1], told.data(), told.size()) == static_cast<ssize_t>(told.size());
        _exit(sent ? 0 : 91);
    }
    ::close(pipeEnds[1]);
    std::string told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t nul = told.find('\0');
    const std::size_t last = told.rfind('\0');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || told.empty() || nul == std::string::npos || last == nul)
        throw std::runtime_error("the save as another user did not report back");
    pykora::CreateProblem problem;
    problem.failure = static_cast<pykora::CreateFailure>(std::stoi(told.substr(last + 1)));
    return {told[0] == 'S', told.substr(nul + 1, last - nul - 1), told.substr(1, nul - 1), problem};
}

// The contents of every file in folder but the hidden temporary files of saves (none when
// there is no such folder).
std::multiset<std::string> ContentsIn(const fs::path& folder)
{
    std::multiset<std::string> contents;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (!entry.path().filename().string().starts_with("."))
            contents.insert(ReadBytes(entry.path()));
    return contents;
}

// A roster of rows characters named name and a count, whose numbers all repeat digit.
std::string RosterOf(int rows, char digit, const std::string& name = "\x83\x7c\x83\x80")
{
    std::string bytes;
    for (int i = 0; i < rows; ++i) {
        char number[4];
        std::snprintf(number, sizeof number, "%03d", i % 1000);
        bytes += name + number;
        for (int slot = 0; slot < 10; ++slot)
            bytes += '\t' + std::string(5, digit);
        bytes += "\r\n";
    }
    return bytes;
}

// The create error of path as the user reads it, with the lines below it.
std::string CreateError(const fs::path& path, std::initializer_list<std::string_view> lines = {})
{
    std::string text = "ファイル " + path.string() + " を作成できません";
    for (const std::string_view line : lines)
        if (!line.empty())
            (text += '\n') += line;
    return text;
}

pykora::SaveOptions Failing(const fs::path& recovery, std::vector<std::pair<pykora::SaveStep, int>> faults)
{
    return {.recoveryFolder = recovery, .fault = [faults](pykora::SaveStep step) {
                for (const auto& [at, error] : faults)
                    if (at == step)
                        return error;
                return 0;
            }};
}

}  // namespace

TEST(SaveFile, SymbolicLinksAreWrittenThroughAndStayLinks)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // link name, what it points to
        std::string written;                                    // the name saved to
        std::string target;                                     // the file that must change
    };
    const Case cases[] = {
        {"relative link", {{"link.txt", "real.txt"}}, "link.txt", "real.txt"},
        {"link into a subfolder", {{"link.txt", "sub/real.txt"}}, "link.txt", "sub/real.txt"},
        {"chain of two links", {{"a.txt", "b.txt"}, {"b.txt", "sub/real.txt"}}, "a.txt", "sub/real.txt"},
        {"absolute link", {{"link.txt", "@/sub/real.txt"}}, "link.txt", "sub/real.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        fs::create_directory(folder / "sub");
        WriteBytes(folder / c.target, "old\r\n");
        for (const auto& [name, to] : c.links) {
            const fs::path pointed = to.starts_with("@") ? folder.path() / to.substr(2) : fs::path(to);
            fs::create_symlink(pointed, folder / name);
        }
        pykora::WriteFileBytes(folder / c.written, "new\r\n");
        EXPECT_EQ(ReadBytes(folder / c.target), "new\r\n");
        for (const auto& [name, to] : c.links)
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / name))) << name;
        // Nothing is left beside the link or the target.
        EXPECT_EQ(NamesIn(folder / "sub").size(), c.target.starts_with("sub/") ? 1u : 0u);
    }
}

TEST(SaveFile, DanglingLinkCreatesItsTargetAndALoopIsRefused)
{
    TempFolder folder;
    fs::create_symlink("made.txt", folder / "dangling.txt");
    pykora::WriteFileBytes(folder / "dangling.txt", "x\r\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling.txt")));
    EXPECT_EQ(ReadBytes(folder / "made.txt"), "x\r\n");

    fs::create_symlink("loop2.txt", folder / "loop1.txt");
    fs::create_symlink("loop1.txt", folder / "loop2.txt");
    EXPECT_THROW(pykora::WriteFileBytes(folder / "loop1.txt", "x\r\n"), pykora::FileCreateError);
    EXPECT_EQ(Save(folder / "loop1.txt", "x\r\n").problem.failure, pykora::CreateFailure::LinkLoop);
    EXPECT_EQ(fs::read_symlink(folder / "loop1.txt"), "loop2.txt");
    EXPECT_EQ(NamesIn(folder.path()),
              (std::set<std::string>{"dangling.txt", "made.txt", "loop1.txt", "loop2.txt"}));
}

TEST(SaveFile, HardLinkedNameGetsTheNewFileTheOtherKeepsTheOldWhole)
{
    // The save replaces the file as a whole rather than rewriting it in place, so the other
    // name keeps the old contents, never a torn mix.
    TempFolder folder;
    WriteBytes(folder / "roster.txt", "old\r\n");
    fs::create_hard_link(folder / "roster.txt", folder / "other.txt");
    pykora::WriteFileBytes(folder / "roster.txt", "new\r\n");
    EXPECT_EQ(ReadBytes(folder / "roster.txt"), "new\r\n");
    EXPECT_EQ(ReadBytes(folder / "other.txt"), "old\r\n");
}

TEST(SaveFile, PermissionBitsOfTheOldFileStay)
{
    const mode_t modes[] = {0600, 0640, 0604, 0660, 0666, 0700, 0755};
    TempFolder folder;
    for (const mode_t mode : modes) {
        const fs::path path = folder / ("m" + std::to_string(mode) + ".txt");
        WriteBytes(path, "old\r\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        pykora::WriteFileBytes(path, "new\r\n");
        EXPECT_EQ(ReadBytes(path), "new\r\n");
        EXPECT_EQ(StatOf(path).st_mode & 07777, mode) << std::oct << mode;
    }
    // A new file gets the usual bits of the user's mask.
    const mode_t mask = ::umask(022);
    pykora::WriteFileBytes(folder / "fresh.txt", "x\r\n");
    ::umask(mask);
    EXPECT_EQ(StatOf(folder / "fresh.txt").st_mode & 07777, 0644u);
}

TEST(SaveFile, OwnerAndGroupOfTheOldFileStay)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may save a file for another owner";
    TempFolder folder;
    const fs::path path = folder / "theirs.txt";
    WriteBytes(path, "old\r\n");
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    pykora::WriteFileBytes(path, "new\r\n");
    const struct stat info = StatOf(path);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
}

TEST(SaveFile, RightsOfTheUserDecideWhetherAndHowTheFileIsWritten)
{
    struct Case {
        const char* what;
        mode_t folderMode;
        bool fileThere;
        mode_t fileMode;
        bool fileOfOtherOwner; // owned by someone else than the saving user (root only)
        Outcome outcome;
        bool inPlace; // the same file (inode) holds the new bytes
    };
    const Case cases[] = {
        {"writable folder and file", 0777, true, 0644, false, Saved, false},
        {"file without write permission", 0777, true, 0444, false, Refused, false},
        {"read-only folder, writable file", 0555, true, 0644, false, Saved, true},
        {"read-only folder and file", 0555, true, 0444, false, Refused, false},
        {"read-only folder, no file", 0555, false, 0, false, Refused, false},
        {"another's file writable for all in a sticky folder", 01777, true, 0666, true, Saved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fileOfOtherOwner && geteuid() != 0)
            continue; // a normal user cannot make a file of another owner
        TempFolder folder;
        const fs::path dir = folder / "d";
        fs::create_directory(dir);
        const fs::path path = dir / "roster.txt";
        if (c.fileThere) {
            WriteBytes(path, "old\r\n");
            ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
            if (!c.fileOfOtherOwner)
                GiveToUnprivilegedUser(path);
        }
        ASSERT_EQ(::chmod(dir.c_str(), c.folderMode), 0);
        const ino_t before = c.fileThere ? StatOf(path).st_ino : 0;
        const fs::path recovery = folder / "recovery";
        fs::create_directory(recovery);
        GiveToUnprivilegedUser(recovery);

        EXPECT_EQ(
            AsUnprivilegedUser([&] { return SaveAndTell(path, "new\r\n", {.recoveryFolder = recovery}); }),
            c.outcome);

        ::chmod(dir.c_str(), 0777);
        if (c.outcome == Saved) {
            EXPECT_EQ(ReadBytes(path), "new\r\n");
            EXPECT_EQ(StatOf(path).st_ino == before, c.inPlace);
        } else if (c.fileThere) {
            EXPECT_EQ(ReadBytes(path), "old\r\n");
            EXPECT_EQ(StatOf(path).st_ino, before);
        } else {
            EXPECT_FALSE(fs::exists(path));
        }
        // No temporary file stays behind in any case.
        EXPECT_EQ(NamesIn(dir).size(), fs::exists(path) ? 1u : 0u);
        // A rewrite in place kept the old bytes first; nothing else leaves a copy.
        const std::set<std::string> copies = NamesIn(recovery);
        ASSERT_EQ(copies.size(), c.inPlace ? 1u : 0u);
        if (c.inPlace) {
            EXPECT_EQ(ReadBytes(recovery / *copies.begin()), "old\r\n");
        }
    }
}

TEST(SaveFile, WhatIsNotARegularFileIsNeverReplaced)
{
    TempFolder folder;
    const fs::path fifo = folder / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    const fs::path socketPath = folder / "sock.txt";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.native().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const fs::path device = folder / "null.txt";
    fs::create_symlink("/dev/null", device);
    const fs::path dir = folder / "dir.txt";
    fs::create_directory(dir);

    using pykora::CreateFailure;
    struct Case {
        fs::path path;
        fs::file_type type; // of what the path itself is, links not followed
        CreateFailure failure;
    };
    const Case cases[] = {
        {fifo, fs::file_type::fifo, CreateFailure::NotAFile},
        {socketPath, fs::file_type::socket, CreateFailure::NotAFile},
        {device, fs::file_type::symlink, CreateFailure::NotAFile},
        {dir, fs::file_type::directory, CreateFailure::Folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const Attempt a = Save(c.path, "x\r\n");
        EXPECT_FALSE(a.saved);
        EXPECT_EQ(a.problem.failure, c.failure);
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.type);
    }
    EXPECT_EQ(fs::read_symlink(device), "/dev/null");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(NamesIn(folder.path()).size(), 4u);
    ::close(sock);
}

// A save refused for what stands in its way, or for what the user may not do, says which.
TEST(SaveFile, ARefusedSaveSaysWhy)
{
    using pykora::CreateFailure;
    TempFolder folder;
    WriteBytes(folder / "file.txt", "x");
    const fs::path mine = folder / "mine";
    fs::create_directory(mine);
    GiveToUnprivilegedUser(mine);
    const fs::path readOnly = mine / "ro.txt";
    WriteBytes(readOnly, "old");
    GiveToUnprivilegedUser(readOnly);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // Root's folder, or a read-only one of the user's.
    const fs::path closed = folder / "closed";
    fs::create_directory(closed);
    ASSERT_EQ(::chmod(closed.c_str(), geteuid() == 0 ? 0755 : 0555), 0);
    struct Case {
        const char* what;
        fs::path path;
        CreateFailure failure;
    };
    const Case cases[] = {
        {"no name", fs::path(), CreateFailure::NoName},
        {"no such folder", folder / "none" / "new.txt", CreateFailure::NoFolder},
        {"a file for a folder", folder / "file.txt" / "new.txt", CreateFailure::NotAFolder},
        {"a name too long", mine / std::string(300, 'n'), CreateFailure::NameTooLong},
        {"a read-only file", readOnly, CreateFailure::ReadOnlyFile},
        {"a folder that takes no new file", closed / "new.txt", CreateFailure::FolderRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Attempt a = SaveAsUnprivilegedUser(c.path, "new", {.recoveryFolder = fs::path()});
        EXPECT_FALSE(a.saved);
        EXPECT_EQ(a.problem.failure, c.failure);
    }
    ::chmod(closed.c_str(), 0755);
    EXPECT_EQ(ReadBytes(readOnly), "old");
}

TEST(SaveFile, KilledSaveLeavesAHiddenTemporaryFileThatTheNextSaveRemoves)
{
    TempFolder folder;
    const fs::path path = folder / "roster.txt";
    WriteBytes(path, "old\r\n");

    // A save far too long to finish before it is killed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pykora::WriteFileBytes(path, std::string(128u << 20, 'x'));
        _exit(0);
    }
    // Killed as soon as its temporary file shows.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (NamesIn(folder.path()).size() < 2 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save finished before it could be killed";

    EXPECT_EQ(ReadBytes(path), "old\r\n");
    std::set<std::string> names = NamesIn(folder.path());
    names.erase("roster.txt");
    ASSERT_EQ(names.size(), 1u);
    const std::string leftover = *names.begin();
    // Hidden, and plainly of this program and of this file.
    EXPECT_TRUE(leftover.starts_with(".roster.txt.")) << leftover;
    EXPECT_NE(leftover.find("pykora"), std::string::npos) << leftover;

    pykora::WriteFileBytes(path, "new\r\n");
    EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"roster.txt"});
    EXPECT_EQ(ReadBytes(path), "new\r\n");
}

TEST(SaveFile, OnlyAFolderThatRefusesForWantOfPermissionGetsTheFileRewrittenInPlace)
{
    // What making the temporary file beside the target failed with decides. Anything but
    // permission would hit the rewrite in place just the same, or the folder is fine and
    // something else is wrong: the save fails then, with the file as it was.
    namespace m = pykora::messages;
    using pykora::CreateFailure;
    struct Case {
        const char* what;
        int error;
        bool inPlace;
        std::string_view reason;
        CreateFailure failure; // what the error tells a front end
    };
    const Case cases[] = {
        {"no permission", EACCES, true, "", CreateFailure::Unknown},
        {"not permitted (an immutable folder)", EPERM, true, "", CreateFailure::Unknown},
        {"full disk or no free inode", ENOSPC, false, m::kNoSpace, CreateFailure::NoSpace},
        {"quota", EDQUOT, false, m::kQuota, CreateFailure::Quota},
        {"device error", EIO, false, m::kDeviceError, CreateFailure::DeviceError},
        {"too many open files", EMFILE, false, m::kTooManyFiles, CreateFailure::TooManyFiles},
        {"too many files open in the system", ENFILE, false, m::kTooManyFiles, CreateFailure::TooManyFiles},
        {"read-only file system", EROFS, false, m::kReadOnlyDisk, CreateFailure::ReadOnlyDisk},
        {"name too long", ENAMETOOLONG, false, "", CreateFailure::NameTooLong},
        {"no such folder", ENOENT, false, "", CreateFailure::NoFolder},
        {"a file where a folder should be", ENOTDIR, false, "", CreateFailure::NotAFolder},
        {"another error of the system", EXDEV, false, "", CreateFailure::System},
    };
    const std::string oldBytes = RosterOf(100, '1');
    const std::string newBytes = RosterOf(150, '2');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path path = folder / "roster.txt";
        WriteBytes(path, oldBytes);
        const ino_t before = StatOf(path).st_ino;
        const fs::path recovery = folder / "recovery";

        const Attempt a =
            Save(path, newBytes, Failing(recovery, {{pykora::SaveStep::CreateTemporary, c.error}}));

        EXPECT_EQ(a.saved, c.inPlace);
        EXPECT_EQ(ReadBytes(path), c.inPlace ? newBytes : oldBytes);
        EXPECT_EQ(StatOf(path).st_ino, before);
        EXPECT_EQ(ContentsIn(recovery),
                  c.inPlace ? std::multiset<std::string>{oldBytes} : std::multiset<std::string>{});
        if (!c.inPlace) {
            EXPECT_EQ(a.message, CreateError(path, {c.reason}));
            EXPECT_TRUE(a.copy.empty());
            EXPECT_EQ(a.problem.failure, c.failure);
            EXPECT_EQ(a.problem.systemError, c.error);
            EXPECT_EQ(a.problem.systemText, std::strerror(c.error));
        }
        EXPECT_EQ(NamesIn(folder.path()).size(), c.inPlace ? 2u : 1u);
    }
}

TEST(SaveFile, ARewriteInPlaceFailsBeforeAByteChangesWhenTheRoomCannotBeReserved)
{
    namespace m = pykora::messages;
    using pykora::CreateFailure;
    struct Case {
        const char* what;
        int error;
        std::string_view reason;
        CreateFailure failure;
    };
    const Case cases[] = {
        {"full disk", ENOSPC, m::kNoSpace, CreateFailure::NoSpace},
        {"quota", EDQUOT, m::kQuota, CreateFailure::Quota},
        {"device error", EIO, m::kDeviceError, CreateFailure::DeviceError},
    };
    const std::string oldBytes = RosterOf(100, '1');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path path = folder / "roster.txt";
        WriteBytes(path, oldBytes);
        const fs::path recovery = folder / "recovery";
        const Attempt a = Save(path, RosterOf(150, '2'),
                               Failing(recovery, {{pykora::SaveStep::CreateTemporary, EACCES},
                                                  {pykora::SaveStep::Reserve, c.error}}));
        EXPECT_FALSE(a.saved);
        EXPECT_EQ(a.message, CreateError(path, {c.reason}));
        EXPECT_EQ(a.problem.failure, c.failure);
        EXPECT_EQ(ReadBytes(path), oldBytes);
        // Refused before anything was written: no copy either.
        EXPECT_TRUE(ContentsIn(recovery).empty());
    }
}

TEST(SaveFile, ARewriteInPlaceKeepsTheOldBytesFirstAndLeavesExactlyTheNewOnes)
{
    // A real read-only folder. The new contents longer, shorter or empty: whatever the old
    // file held past the new end is gone. Where the file system cannot reserve room ahead,
    // the file is lengthened first.
    struct Case {
        const char* what;
        std::string oldBytes;
        std::string newBytes;
        bool reservable;
    };
    const std::string longer = RosterOf(100, '2', "\x83\x7c\x83\x80\x83\x5e\x83\x8d\x83\x93");
    const Case cases[] = {
        {"longer", RosterOf(100, '1'), longer, true},
        {"shorter", RosterOf(100, '1'), RosterOf(3, '2'), true},
        {"empty", RosterOf(2, '1'), "", true},
        {"from empty", "", RosterOf(2, '2'), true},
        {"longer, no reservation", RosterOf(100, '1'), longer, false},
        {"shorter, no reservation", RosterOf(100, '1'), RosterOf(3, '2'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path dir = folder / "d";
        fs::create_directory(dir);
        const fs::path path = dir / "roster.txt";
        WriteBytes(path, c.oldBytes);
        GiveToUnprivilegedUser(path);
        ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
        const fs::path recovery = folder / "recovery";
        fs::create_directory(recovery);
        GiveToUnprivilegedUser(recovery);
        const ino_t before = StatOf(path).st_ino;

        const Attempt a = SaveAsUnprivilegedUser(
            path, c.newBytes, Failing(recovery, {{pykora::SaveStep::Reserve, c.reservable ? 0 : EOPNOTSUPP}}));

        ::chmod(dir.c_str(), 0755);
        EXPECT_TRUE(a.saved) << a.message;
        EXPECT_EQ(ReadBytes(path), c.newBytes);
        EXPECT_EQ(static_cast<std::size_t>(StatOf(path).st_size), c.newBytes.size());
        EXPECT_EQ(StatOf(path).st_ino, before);
        EXPECT_EQ(ContentsIn(recovery), std::multiset<std::string>{c.oldBytes});
        EXPECT_EQ(NamesIn(dir), std::set<std::string>{"roster.txt"});
    }
}

TEST(SaveFile, ARewriteInPlaceIsRefusedWhenNoCopyOfTheOldBytesCanBeKept)
{
    // A real read-only folder; the recovery folder cannot take the copy.
    enum Recovery { NoneKnown, IsAFile, TakesNoNewFile };
    struct Case {
        const char* what;
        Recovery recovery;
    };
    const Case cases[] = {
        {"no recovery folder known", NoneKnown},
        {"the recovery folder is a file", IsAFile},
        {"the recovery folder takes no new file", TakesNoNewFile},
    };
    const std::string oldBytes = RosterOf(100, '1');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path dir = folder / "d";
        fs::create_directory(dir);
        const fs::path path = dir / "roster.txt";
        WriteBytes(path, oldBytes);
        GiveToUnprivilegedUser(path);
        ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
        const fs::path recovery = folder / "recovery";
        if (c.recovery == IsAFile) {
            WriteBytes(recovery, "mine");
        } else if (c.recovery == TakesNoNewFile) {
            fs::create_directory(recovery);
            GiveToUnprivilegedUser(recovery);
            ASSERT_EQ(::chmod(recovery.c_str(), 0555), 0);
        }
        const ino_t before = StatOf(path).st_ino;

        const Attempt a = SaveAsUnprivilegedUser(
            path, RosterOf(150, '2'), {.recoveryFolder = c.recovery == NoneKnown ? fs::path() : recovery});

        ::chmod(dir.c_str(), 0755);
        ::chmod(recovery.c_str(), 0755);
        EXPECT_FALSE(a.saved);
        EXPECT_EQ(a.message,
                  CreateError(path, {pykora::messages::NoRecoveryCopy(
                                        c.recovery == NoneKnown ? std::string() : recovery.string())}));
        EXPECT_EQ(a.problem.failure, pykora::CreateFailure::NoRecoveryCopy);
        EXPECT_TRUE(a.copy.empty());
        EXPECT_EQ(ReadBytes(path), oldBytes);
        EXPECT_EQ(static_cast<std::size_t>(StatOf(path).st_size), oldBytes.size());
        EXPECT_EQ(StatOf(path).st_ino, before);
        if (c.recovery == IsAFile)
            EXPECT_EQ(ReadBytes(recovery), "mine");
        else
            EXPECT_TRUE(ContentsIn(recovery).empty());
    }
}

TEST(SaveFile, ARewriteInPlaceThatFailsPutsTheOldBytesBackAndNamesTheCopy)
{
    struct Case {
        const char* what;
        int rewrites; // bytes of the new contents, in rows
    };
    const Case cases[] = {{"longer", 150}, {"shorter", 3}};
    const std::string oldBytes = RosterOf(100, '1');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path path = folder / "roster.txt";
        WriteBytes(path, oldBytes);
        const fs::path recovery = folder / "recovery";
        // The device fails once the new bytes are written.
        const Attempt a = Save(path, RosterOf(c.rewrites, '2'),
                               Failing(recovery, {{pykora::SaveStep::CreateTemporary, EACCES},
                                                  {pykora::SaveStep::Rewrite, EIO}}));
        EXPECT_FALSE(a.saved);
        EXPECT_EQ(ReadBytes(path), oldBytes);
        ASSERT_FALSE(a.copy.empty());
        EXPECT_EQ(a.copy.parent_path(), recovery);
        EXPECT_EQ(ReadBytes(a.copy), oldBytes);
        EXPECT_EQ(a.message, CreateError(path, {pykora::messages::kDeviceError,
                                                pykora::messages::OldContentsKept(a.copy.string(), true)}));
        EXPECT_EQ(a.problem.failure, pykora::CreateFailure::DeviceError);
        EXPECT_EQ(a.problem.recoveryCopy, a.copy);
        EXPECT_TRUE(a.problem.fileRestored);
    }
}

#ifdef __linux__
TEST(SaveFile, AFullDiskOrReadOnlyDiskFailsTheSaveAndLeavesTheFileAlone)
{
    // Real limits on a tiny tmpfs. A roster of 100 characters is replaced by one with longer
    // names that needs one more block than the disk has.
    enum Fill { Nothing, Blocks, Inodes };
    struct Case {
        const char* what;
        const char* mountOptions;
        Fill fill;
        bool readOnly;
        mode_t folderMode; // the folder is root's: 0755 takes no new file of the saving user
        bool reservable;   // false: the file system cannot reserve room ahead, the file grows
        std::string_view reason;
    };
    namespace m = pykora::messages;
    const Case cases[] = {
        {"full disk", "size=64k", Blocks, false, 0777, true, m::kNoSpace},
        {"full disk, folder takes no new file: rewrite in place", "size=64k", Blocks, false, 0755, true,
         m::kNoSpace},
        {"full disk, rewrite in place, no reservation", "size=64k", Blocks, false, 0755, false, m::kNoSpace},
        {"no free inode", "size=1m,nr_inodes=8", Inodes, false, 0777, true, m::kNoSpace},
        {"read-only file system", "size=64k", Nothing, true, 0777, true, ""},
    };
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tiny tmpfs needs root";
    const std::string oldBytes = RosterOf(100, '1');
    std::string longName;
    for (int i = 0; i < 8; ++i)
        longName += "\x83\x7c\x83\x80";
    const std::string newBytes = RosterOf(100, '2', longName);
    ASSERT_GT(newBytes.size() / 4096, oldBytes.size() / 4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const TinyDisk disk(folder / "disk", c.mountOptions);
        if (!disk.ok())
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        const fs::path dir = disk.path() / "d";
        fs::create_directory(dir);
        ASSERT_EQ(::chmod(dir.c_str(), c.folderMode), 0);
        const fs::path path = dir / "roster.txt";
        WriteBytes(path, oldBytes);
        GiveToUnprivilegedUser(path);
        const ino_t before = StatOf(path).st_ino;
        const fs::path recovery = folder / "recovery";
        fs::create_directory(recovery);
        GiveToUnprivilegedUser(recovery);
        if (c.fill == Blocks)
            disk.FillBlocks();
        if (c.fill == Inodes)
            disk.FillInodes();
        if (c.readOnly) {
            ASSERT_TRUE(disk.MakeReadOnly());
        }

        const Attempt a = SaveAsUnprivilegedUser(
            path, newBytes, Failing(recovery, {{pykora::SaveStep::Reserve, c.reservable ? 0 : EOPNOTSUPP}}));

        EXPECT_FALSE(a.saved);
        EXPECT_EQ(ReadBytes(path), oldBytes);
        EXPECT_EQ(static_cast<std::size_t>(StatOf(path).st_size), oldBytes.size());
        EXPECT_EQ(StatOf(path).st_ino, before);
        EXPECT_EQ(NamesIn(dir), std::set<std::string>{"roster.txt"});
        if (c.reservable) {
            // Refused before the copy.
            EXPECT_EQ(a.message, CreateError(path, {c.reason}));
            EXPECT_TRUE(ContentsIn(recovery).empty());
        } else {
            // The copy comes before the file grows; growing fails and the file is cut back.
            EXPECT_EQ(a.message, CreateError(path, {c.reason, m::OldContentsKept(a.copy.string(), true)}));
            EXPECT_EQ(ContentsIn(recovery), std::multiset<std::string>{oldBytes});
        }
    }
}
#endif

TEST(SaveFile, KillsDuringRewritesInPlaceLoseNoRoster)
{
    // A save in place killed at a random moment, 100 times. Each time the file must hold the
    // old contents or the new ones whole, or else the recovery copy the save made must hold
    // the old ones whole: no roster may be lost. Half the kills fall anywhere in the save,
    // half in the rewrite itself, which starts once the copy shows. Large contents keep the
    // rewrite long enough for the kills to land in it.
    constexpr int kKills = 100;
    TempFolder folder;
#ifdef __linux__
    // On a tmpfs, where flushing costs nothing, most of a save is spent writing.
    const TinyDisk disk(folder / "disk", "size=128m");
    const fs::path base = disk.ok() ? disk.path() : folder.path();
#else
    const fs::path base = folder.path();
#endif
    const fs::path dir = base / "d";
    fs::create_directory(dir);
    const fs::path path = dir / "roster.txt";
    const std::string small = RosterOf(30000, '1');
    const std::string large = RosterOf(45000, '2');
    WriteBytes(path, small);
    GiveToUnprivilegedUser(path);
    // Root's folder, or a read-only one of the user's: the saving user can make no file there.
    ASSERT_EQ(::chmod(dir.c_str(), geteuid() == 0 ? 0755 : 0555), 0);

    using Clock = std::chrono::steady_clock;
    // Starts a save in a child process as the user without special rights.
    auto start = [&](const std::string& bytes, const fs::path& recovery) {
        const pid_t child = fork();
        if (child == 0) {
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0))
                _exit(90);
            _exit(SaveAndTell(path, bytes, {.recoveryFolder = recovery}));
        }
        return child;
    };
    auto fresh = [&](int run) {
        const fs::path recovery = base / ("recovery" + std::to_string(run));
        fs::create_directory(recovery);
        GiveToUnprivilegedUser(recovery);
        return recovery;
    };
    // Waits until a copy shows in recovery: the rewrite starts then.
    auto waitForCopy = [](const fs::path& recovery, Clock::time_point giveUp) {
        while (Clock::now() < giveUp) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(recovery, ec))
                if (!entry.path().filename().string().starts_with("."))
                    return;
            std::this_thread::yield();
        }
    };
    // The time of a whole save and of its rewrite, to spread the kills over.
    Clock::duration whole{}, rewrite{};
    for (int i = 0; i < 3; ++i) {
        const fs::path recovery = fresh(-1 - i);
        const auto began = Clock::now();
        const pid_t child = start(i % 2 ? small : large, recovery);
        waitForCopy(recovery, began + std::chrono::seconds(30));
        const auto copied = Clock::now();
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Saved) << status;
        whole = std::max(whole, Clock::now() - began);
        rewrite = std::max(rewrite, Clock::now() - copied);
        fs::remove_all(recovery);
    }

    std::mt19937 random(12345);
    int oldWhole = 0, newWhole = 0, inTheCopy = 0, lost = 0;
    for (int run = 0; run < kKills; ++run) {
        // Growing and shrinking by turns.
        const std::string& before = run % 2 ? large : small;
        const std::string& after = run % 2 ? small : large;
        const bool aimAtRewrite = run % 4 >= 2;
        WriteBytes(path, before);
        const fs::path recovery = fresh(run);
        const auto span = aimAtRewrite ? rewrite : whole;
        const auto delay = Clock::duration(std::uniform_int_distribution<long long>(0, span.count())(random));
        const auto began = Clock::now();
        const pid_t child = start(after, recovery);
        if (aimAtRewrite)
            waitForCopy(recovery, began + whole * 3);
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::string now = ReadBytes(path);
        const std::multiset<std::string> copies = ContentsIn(recovery);
        // A copy is whole or not there at all.
        EXPECT_LE(copies.size(), 1u) << "run " << run;
        for (const std::string& copy : copies)
            EXPECT_EQ(copy.size(), before.size()) << "run " << run;
        if (now == before)
            ++oldWhole;
        else if (now == after)
            ++newWhole;
        else if (copies.count(before) == 1)
            ++inTheCopy;
        else
            ++lost;
        fs::remove_all(recovery);
    }
    std::cout << kKills << " kills during saves in place: " << oldWhole << " old file whole, " << newWhole
              << " new file whole, " << inTheCopy << " torn with the old roster in its recovery copy, "
              << lost << " lost\n";
    EXPECT_EQ(lost, 0);
    ::chmod(dir.c_str(), 0755);
}
