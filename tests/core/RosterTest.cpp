// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "Roster.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace pykora;

namespace {

std::string NamedLines(int count, const std::string& prefix = "c")
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += prefix + std::to_string(i) + "\t12345\r\n";
    return bytes;
}

}  // namespace

TEST(Roster, LoadsFieldsSkipsNamelessLinesAndIgnoresExtras)
{
    _TinyDim dim;
    Roster rows;
    const RosterLoadResult result = LoadRoster(TestData("roster_mixed.txt"), dim, rows);
    EXPECT_TRUE(result.fileExisted);
    EXPECT_FALSE(result.overLimit);
    ASSERT_EQ(rows.size(), 3u);

    // A name alone gives ten empty slots.
    EXPECT_EQ(rows[0].name, "\x83\x41\x83\x8a\x83\x58");
    for (const auto& slot : rows[0].orbs)
        EXPECT_EQ(slot, "");
    // Fields past the eleventh are ignored.
    EXPECT_EQ(rows[1].name, "Bob");
    EXPECT_EQ(rows[1].orbs[0], "00001");
    EXPECT_EQ(rows[1].orbs[9], "00010");
    // Blanks belong to the fields; the last line has no line break.
    EXPECT_EQ(rows[2].name, " Carol ");
    EXPECT_EQ(rows[2].orbs[1], " 2 ");
    EXPECT_EQ(rows[2].orbs[2], "");
}

TEST(Roster, SaveWritesElevenFieldsPerLineByteExact)
{
    TempFolder folder;
    _TinyDim dim;
    Roster rows;
    LoadRoster(TestData("roster_mixed.txt"), dim, rows);
    rows.push_back(NewCharacter());
    SaveRoster(folder / "out.txt", dim, rows);
    EXPECT_EQ(ReadBytes(folder / "out.txt"), ReadBytes(TestData("roster_mixed_saved.txt")));
}

// The rows alone give the same bytes, whether read with the table or without.
TEST(Roster, TextFromTheRowsAloneIsWhatASaveWrites)
{
    _TinyDim dim;
    Roster withTable;
    LoadRoster(TestData("roster_mixed.txt"), dim, withTable);
    Roster rows;
    EXPECT_TRUE(LoadRoster(TestData("roster_mixed.txt"), rows).fileExisted);
    EXPECT_EQ(rows, withTable);
    rows.push_back(NewCharacter());
    rows.push_back(RosterRow{}); // nameless: not written
    EXPECT_EQ(RosterText(rows), ReadBytes(TestData("roster_mixed_saved.txt")));
    EXPECT_EQ(RosterText(Roster{}), "");
}

TEST(Roster, BytesThatAreNotCp932SurviveLoadAndSave)
{
    TempFolder folder;
    const std::string odd = "\x81\x20name\xff\xa0\x80\tab\x83\r\n";
    WriteBytes(folder / "odd.txt", odd);
    _TinyDim dim;
    Roster rows;
    LoadRoster(folder / "odd.txt", dim, rows);
    SaveRoster(folder / "odd2.txt", dim, rows);
    EXPECT_EQ(ReadBytes(folder / "odd2.txt"),
              std::string("\x81\x20name\xff\xa0\x80\tab\x83\t\t\t\t\t\t\t\t\t\r\n"));
}

TEST(Roster, HundredCharacterLimit)
{
    struct Case {
        std::string bytes;
        std::size_t rows;
        bool overLimit;
    };
    const Case cases[] = {
        {NamedLines(100), 100, false},
        {NamedLines(101), 100, true},
        // Nameless lines do not count toward the hundred.
        {"\tx\r\n" + NamedLines(50) + "\t\r\n\r\n" + NamedLines(50, "d"), 100, false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder / "r.txt", c.bytes);
        _TinyDim dim;
        Roster rows;
        const RosterLoadResult result = LoadRoster(folder / "r.txt", dim, rows);
        EXPECT_EQ(rows.size(), c.rows);
        EXPECT_EQ(result.overLimit, c.overLimit);
    }
}

TEST(Roster, MissingFileEmptiesEmptyFileLoadsNothing)
{
    TempFolder folder;
    _TinyDim dim;
    Roster rows{NewCharacter()};
    RosterLoadResult result = LoadRoster(folder / "missing.txt", dim, rows);
    EXPECT_FALSE(result.fileExisted);
    EXPECT_TRUE(rows.empty());

    WriteBytes(folder / "empty.txt", "");
    rows.push_back(NewCharacter());
    result = LoadRoster(folder / "empty.txt", dim, rows);
    EXPECT_TRUE(result.fileExisted);
    EXPECT_TRUE(rows.empty());

    SaveRoster(folder / "saved.txt", dim, rows);
    EXPECT_EQ(ReadBytes(folder / "saved.txt"), "");
}

TEST(Roster, NewCharacterIsNoNameWithBlankSlots)
{
    TempFolder folder;
    _TinyDim dim;
    SaveRoster(folder / "new.txt", dim, Roster{NewCharacter()});
    EXPECT_EQ(ReadBytes(folder / "new.txt"), "No Name\t \t \t \t \t \t \t \t \t \t \r\n");
}

TEST(Roster, UnreadableFileKeepsWhatWasLoaded)
{
    TempFolder folder;
    _TinyDim dim;
    dim.LoadFromStrings({"kept"});
    Roster rows{NewCharacter()};
    EXPECT_THROW(LoadRoster(UnreadableFile(folder), dim, rows), FileOpenError);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(dim.Count(), 1);
}
