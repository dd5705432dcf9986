// How a save treats what stands at the target: links, rights, owners, special files, a
// read-only folder and the temporary files of killed saves.
#include "Errors.h"
#include "TestFiles.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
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

int SaveAndTell(const fs::path& path, const std::string& bytes)
{
    try {
        pykora::WriteFileBytes(path, bytes);
        return Saved;
    } catch (const pykora::FileCreateError&) {
        return Refused;
    } catch (...) {
        return OtherError;
    }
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

        EXPECT_EQ(AsUnprivilegedUser([&] { return SaveAndTell(path, "new\r\n"); }), c.outcome);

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

    struct Case {
        fs::path path;
        fs::file_type type; // of what the path itself is, links not followed
    };
    const Case cases[] = {
        {fifo, fs::file_type::fifo},
        {socketPath, fs::file_type::socket},
        {device, fs::file_type::symlink},
        {dir, fs::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        EXPECT_THROW(pykora::WriteFileBytes(c.path, "x\r\n"), pykora::FileCreateError);
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.type);
    }
    EXPECT_EQ(fs::read_symlink(device), "/dev/null");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(NamesIn(folder.path()).size(), 4u);
    ::close(sock);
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
