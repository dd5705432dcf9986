#include "Errors.h"
#include "TestFiles.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(TextFile, WriteReplacesTheFileWhole)
{
    TempFolder folder;
    const auto target = folder / "roster.txt";
    WriteBytes(target, "old contents\r\n");
    pykora::WriteTextLines(target, {"one", "two"});
    EXPECT_EQ(ReadBytes(target), "one\r\ntwo\r\n");
    // Nothing of the temporary file is left beside the target.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(TextFile, FailedWriteToReadOnlyFolderKeepsTheOldFile)
{
    TempFolder folder;
    const auto target = folder / "keep.txt";
    WriteBytes(target, "precious\r\n");
    {
        UnwritableFolder locked(folder.path());
        if (!locked.ok())
            GTEST_SKIP() << "this file system cannot lock a folder";
        EXPECT_THROW(pykora::WriteTextLines(target, {"x"}), pykora::FileCreateError);
    }
    EXPECT_EQ(ReadBytes(target), "precious\r\n");
}

TEST(TextFile, PathsWithJapaneseAndBlanksWork)
{
    TempFolder folder;
    const auto target = folder / "キャラ 一覧.TXT";
    pykora::WriteTextLines(target, {"\x83\x65\x83\x58\x83\x67"});
    EXPECT_EQ(pykora::ReadTextLines(target), std::vector<std::string>{"\x83\x65\x83\x58\x83\x67"});
}

TEST(TextFile, OpenErrorNamesThePath)
{
    const pykora::FileOpenError error(std::filesystem::path("/tmp/a b.txt"));
    EXPECT_STREQ(error.what(), "ファイル /tmp/a b.txt は開けません");
}

TEST(TextFile, ReadErrorOfAnExistingFileIsAnOpenError)
{
    // The memory file of a process exists as a regular file, but reading it from the start fails.
    const std::filesystem::path mem = "/proc/self/mem";
    if (!pykora::IsExistingFile(mem))
        GTEST_SKIP() << "no /proc here";
    EXPECT_THROW(pykora::ReadFileBytes(mem), pykora::FileOpenError);
}
