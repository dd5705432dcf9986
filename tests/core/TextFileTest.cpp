// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFile.h"
#include "Errors.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

// Each line comes back with CRLF, so {"one", "two"} becomes the 10 bytes "one\r\ntwo\r\n", and the
// old contents are gone.
TEST(TextFile, WriteReplacesTheFileWhole)
{
    TempFolder folder;
    const auto target = folder / "roster.txt";
    WriteBytes(target, "old contents\r\n");
    pykora::WriteTextLines(target, {"one", "two"});
    EXPECT_EQ(ReadBytes(target), "one\r\ntwo\r\n");
    // Nothing of the temporary file is left beside the target.
    int files = 0;
    // Every kind of entry is counted: a single entry means only the target is left.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

// With the folder locked no new file can be put beside the target, so the save has to write the
// existing file itself. The identity and type checks below show it is the same file and not a
// replacement.
TEST(TextFile, FolderThatTakesNoNewFileGetsTheFileRewrittenInPlace)
{
    TempFolder folder;
    TempFolder data;
    // The recovery folder is in a second temporary folder outside the locked one, so copies can
    // still be made there.
    const pykora::SaveOptions options{.recoveryFolder = data / "recovery"};
    const auto target = folder / "keep.txt";
    WriteBytes(target, "precious old contents\r\n");
    const auto type = std::filesystem::status(target).type();
    // Taken before the lock, to compare by inode or file index once the scope ends.
    const auto before = FileIdentity(target);
    {
        UnwritableFolder locked(folder.path());
        // Unwritable reports failure on Windows for every folder, and as root where the immutable
        // flag cannot be set. Skipping avoids passing on a folder that was never locked.
        if (!locked.ok())
            GTEST_SKIP() << "this file system cannot lock a folder";
        pykora::WriteFileBytes(target, "x\r\n", options);
        // A file that cannot be made (nothing to rewrite) still fails.
        EXPECT_THROW(pykora::WriteFileBytes(folder / "new.txt", "x\r\n", options), pykora::FileCreateError);
    }
    // Checked after the scope has lifted the lock.
    EXPECT_EQ(ReadBytes(target), "x\r\n");
    EXPECT_EQ(FileIdentity(target), before);
    EXPECT_EQ(std::filesystem::status(target).type(), type);
    EXPECT_FALSE(std::filesystem::exists(folder / "new.txt"));
    // The old contents were kept before they were written over.
    std::vector<std::string> copies;
    // A single recovery copy holding exactly the bytes from before the write.
    for (const auto& entry : std::filesystem::directory_iterator(data / "recovery"))
        copies.push_back(ReadBytes(entry.path()));
    EXPECT_EQ(copies, std::vector<std::string>{"precious old contents\r\n"});
}

// The name has non-ASCII characters and a space, and TempFolder passes it on as UTF-8. The line's
// escaped bytes must round-trip byte for byte.
TEST(TextFile, PathsWithJapaneseAndBlanksWork)
{
    TempFolder folder;
    const auto target = folder / "キャラ 一覧.TXT";
    pykora::WriteTextLines(target, {"\x83\x65\x83\x58\x83\x67"});
    EXPECT_EQ(pykora::ReadTextLines(target), std::vector<std::string>{"\x83\x65\x83\x58\x83\x67"});
}

TEST(TextFile, OpenErrorNamesThePath)
{
    // Built directly, without touching the disk. The message must carry the path with its space as
    // it is.
    const pykora::FileOpenError error(std::filesystem::path("/tmp/a b.txt"));
#ifdef _WIN32
    // Shown with Windows' own separators, whatever the program was given.
    EXPECT_STREQ(error.what(), "ファイル \\tmp\\a b.txt は開けません");
#else
    // Here the path appears exactly as given.
    EXPECT_STREQ(error.what(), "ファイル /tmp/a b.txt は開けません");
#endif
}

TEST(TextFile, ReadErrorOfAnExistingFileIsAnOpenError)
{
    // The memory file of a process exists as a regular file, but reading it from the start fails.
#ifdef _WIN32
    GTEST_SKIP() << "no process memory file on Windows";
#endif
    const std::filesystem::path mem = "/proc/self/mem";
    // Systems without /proc skip. Where the file exists, a failed read must surface as
    // FileOpenError.
    if (!pykora::IsExistingFile(mem))
        GTEST_SKIP() << "no /proc here";
    EXPECT_THROW(pykora::ReadFileBytes(mem), pykora::FileOpenError);
}

namespace {

// Collects what ReadLines hands on, as whole lines.
class CollectLines : public pykora::LineSink {
public:
    // With SIZE_MAX the sink never asks to stop.
    explicit CollectLines(std::size_t stopAfter = SIZE_MAX) : stopAfter_(stopAfter) {}
    void Piece(std::string_view bytes) override
    {
        EXPECT_FALSE(bytes.empty());
        // The length of 3 keeps the NUL in the set. No piece may contain CR, LF or NUL.
        EXPECT_EQ(bytes.find_first_of(std::string_view("\r\n\0", 3)), std::string_view::npos);
        current_ += bytes;
    }
    // Returns false once stopAfter_ lines are in. With 2, the second call stops the reading.
    bool EndLine() override
    {
        lines.push_back(std::move(current_));
        // A moved-from string is only valid but unspecified, so it is emptied before the next
        // line.
        current_.clear();
        return lines.size() < stopAfter_;
    }
    std::vector<std::string> lines;

private:
    std::size_t stopAfter_;
    // One line may arrive in several pieces, so they are joined here until EndLine.
    std::string current_;
};

}  // namespace

TEST(TextFile, ReadingPieceByPieceCutsLinesAsTheWholeTextIsCut)
{
    // Line ends, NULs and text put on both sides of every edge of the reader's blocks, which
    // are far smaller than these files.
    const std::string tails[] = {
        "\r\n",
        "\r",
        "\n",
        "\r\r\n",
        "\n\r",
        "\r\n\r\n",
        std::string("a\0b\r\n", 5),
        "",
        "\tname\t",
        std::string("\r\0", 2),
    };
    TempFolder folder;
    const auto path = folder / "lines.txt";
    // before runs from 65533 to 65538, putting each tail within a few bytes of offset 65536.
    for (const std::size_t edge : {std::size_t{1} << 16}) {
        for (std::size_t before = edge - 3; before <= edge + 2; ++before) {
            for (const std::string& tail : tails) {
                for (const std::string& after : {std::string(), std::string("next"), std::string("x\r\n")}) {
                    // For example, before = 65535 with tail "\r\n" splits the CR and the LF across
                    // that offset. The reader must still see a single line end.
                    const std::string text = std::string(before, 'a') + tail + after;
                    WriteBytes(path, text);
                    CollectLines collected;
                    pykora::ReadLines(path, collected);
                    // SplitLines on the whole text is the reference. The message names the offset,
                    // tail and following text of the first mismatch.
                    ASSERT_EQ(collected.lines, pykora::SplitLines(text))
                        << "at " << before << " with tail " << ::testing::PrintToString(tail) << " then "
                        << after;
                }
            }
        }
    }
    // Short texts, from nothing up.
    for (const std::string& text :
         {std::string(), std::string("\r"), std::string("\n\n"), std::string("x"), std::string("\0x\r\n", 4),
          std::string("\r\n\r"), std::string("a\rb\nc")}) {
        // These cover an empty file, a lone CR, and a NUL as the first byte.
        WriteBytes(path, text);
        CollectLines collected;
        pykora::ReadLines(path, collected);
        EXPECT_EQ(collected.lines, pykora::SplitLines(text)) << ::testing::PrintToString(text);
    }
}

TEST(TextFile, ReadingStopsWhenTheReaderHasWhatItWants)
{
    TempFolder folder;
    // The endings mix CR, LF and CRLF, and "four" has none.
    WriteBytes(folder / "f.txt", "one\rtwo\nthree\r\nfour");
    // The sink stops after "two", though more text follows.
    CollectLines collected(2);
    pykora::ReadLines(folder / "f.txt", collected);
    EXPECT_EQ(collected.lines, (std::vector<std::string>{"one", "two"}));

    CollectLines none;
    EXPECT_THROW(pykora::ReadLines(folder / "missing.txt", none), pykora::FileOpenError);
    // UnreadableFile is a file without permissions for a normal user, /proc/self/mem for root, or
    // a file held open without sharing on Windows.
    EXPECT_THROW(pykora::ReadLines(UnreadableFile(folder), none), pykora::FileOpenError);
}

// A reader called off from elsewhere: a line without end gives it no chance to say so at a
// line's end, so the reading asks it before each block.
TEST(TextFile, ReadingStopsWithinABlockWhenTheReaderIsCalledOff)
{
    // Stopped turns true once any bytes have arrived.
    class CalledOffAfterFirstPiece : public pykora::LineSink {
    public:
        void Piece(std::string_view bytes) override { received += bytes.size(); }
        bool EndLine() override
        {
            ++ended;
            return true;
        }
        bool Stopped() const override { return received > 0; }
        std::size_t received = 0;
        int ended = 0;
    };
    TempFolder folder;
    // 8 MiB of '1' with no line end, so no line ever completes.
    const std::size_t size = std::size_t{8} << 20;
    WriteBytes(folder / "endless.txt", std::string(size, '1'));
    CalledOffAfterFirstPiece reader;
    pykora::ReadLines(folder / "endless.txt", reader);
    EXPECT_GT(reader.received, 0u);
    // Reading ends within the first 65536 bytes, far short of the file's size.
    EXPECT_LE(reader.received, std::size_t{1} << 16);
    // A line cut short is no line.
    EXPECT_EQ(reader.ended, 0);
}

TEST(TextFile, NextSaveRemovesOnlyItsOwnAbandonedTemporaryFiles)
{
    TempFolder folder;
    const auto path = folder / "roster.txt";
    WriteBytes(path, "old\r\n");

    // Two tags give two temporary names for roster.txt, and the third name belongs to other.txt.
    const auto abandoned = pykora::TemporaryNameFor(path, "0123abcd");
    const auto inUse = pykora::TemporaryNameFor(path, "89abcdef");
    const auto otherFiles = pykora::TemporaryNameFor(folder / "other.txt", "0123abcd");
    // Names the save must leave alone: one held by a running save, another target's temporary
    // file, and three look-alikes.
    const std::string kept[] = {inUse.filename().string(), otherFiles.filename().string(),
                                ".roster.txt.pykora-backup.tmp", "roster.txt~", "roster.txt.tmp1234"};
    WriteBytes(abandoned, "half");
    for (const std::string& name : kept)
        WriteBytes(folder / name, "keep");
    {
        // This holds inUse open (and flock-locked off Windows) for the whole save. The save must
        // then pass over it and remove only the abandoned file.
        const SaveInProgress writing(inUse);
        pykora::WriteFileBytes(path, "new\r\n");
    }

    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert("roster.txt");
    // Every kept name plus the target, with the abandoned file gone.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    // The abandoned name still counts as a temporary name for roster.txt after its removal, while
    // the target's own name does not.
    EXPECT_TRUE(pykora::IsTemporaryNameFor(path, abandoned.filename()));
    EXPECT_FALSE(pykora::IsTemporaryNameFor(path, "roster.txt"));
}
