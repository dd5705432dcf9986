// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "Prize.h"
#include "Roster.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>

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

// A hit-result file is known by its first line, whatever follows it: the file as the check
// writes it, with a line break of another system, or with no character at all. A roster whose
// first character is only named like the heading's first field stays a roster.
TEST(Roster, HitResultFileIsNoRoster)
{
    const std::string heading(HitResultsHeading());
    struct Case {
        const char* what;
        std::string bytes;
        bool hitResults;
    };
    const Case cases[] = {
        {"the golden hit-result file", ReadBytes(TestData("hit_results.txt")), true},
        {"the heading alone, LF", heading + "\n", true},
        {"the heading without a line break", heading, true},
        {"a character named as the heading's first field",
         heading.substr(0, heading.find('\t')) + "\t12345\t23456\r\n", false},
        {"the heading with one more field", heading + "\t\r\n", false},
        {"the heading cut short", heading.substr(0, heading.size() - 1) + "\r\n", false},
        {"the heading as the second line", "Bob\t12345\r\n" + heading + "\r\n", false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(folder / "r.txt", c.bytes);
        _TinyDim dim;
        dim.LoadFromStrings({"kept"});
        Roster rows{NewCharacter()};
        if (c.hitResults) {
            EXPECT_THROW(LoadRoster(folder / "r.txt", dim, rows), HitResultsFileError);
            // Nothing of what was there changes.
            EXPECT_EQ(rows, Roster{NewCharacter()});
            EXPECT_EQ(dim.Count(), 1);
        } else {
            EXPECT_NO_THROW(LoadRoster(folder / "r.txt", dim, rows));
            EXPECT_FALSE(rows.empty());
        }
    }
}

// What the check writes is refused as a roster, and the message names the file and says
// what it is.
TEST(Roster, WhatTheCheckWritesIsRefusedByName)
{
    TempFolder folder;
    const auto path = folder / "当選.txt";
    HitTable hits;
    const Roster roster{NewCharacter()};
    CheckPrizes(roster, {"12345"}, hits);
    SaveHitResults(path, roster, hits);
    Roster rows;
    try {
        LoadRoster(path, rows);
        FAIL() << "read as a roster";
    } catch (const HitResultsFileError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(PathText(path)), std::string::npos) << message;
        EXPECT_NE(message.find("当選結果のファイル"), std::string::npos) << message;
    }
}

TEST(Roster, CharactersAreCountedPastTheLimit)
{
    struct Case {
        std::string bytes;
        std::size_t characters;
    };
    const Case cases[] = {
        {"", 0},
        {NamedLines(3), 3},
        {NamedLines(150), 150},
        // Nameless and empty lines are no characters; a last line without a break is one.
        {"\tx\r\n\r\n" + NamedLines(120) + "\t\r\nlast", 121},
        {NamedLines(2) + "\n\r\r\n" + NamedLines(2, "d"), 4},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder / "r.txt", c.bytes);
        EXPECT_EQ(CountRosterCharacters(folder / "r.txt"), c.characters) << c.bytes.substr(0, 40);
    }
    EXPECT_EQ(CountRosterCharacters(folder / "missing.txt"), 0u);
    const std::atomic<bool> stopped(true);
    EXPECT_EQ(CountRosterCharacters(folder / "r.txt", &stopped), 0u);
}

// A save loses characters only over the very file the roster was cut from, and only while
// that file still holds more than the limit.
TEST(Roster, OnlyTheFileARosterWasCutFromLosesCharactersToASave)
{
    TempFolder folder;
    const auto cut = folder / "r150.txt";
    WriteBytes(cut, NamedLines(150));
    WriteBytes(folder / "other.txt", NamedLines(150));
    Roster rows;
    ASSERT_TRUE(LoadRoster(cut, rows).overLimit);

    EXPECT_EQ(CharactersLostBySave(cut, cut), 50u);
    // Another spelling of the same path is the same file.
    EXPECT_EQ(CharactersLostBySave(cut, folder.path() / "." / "r150.txt"), 50u);
    std::error_code ec;
    std::filesystem::create_hard_link(cut, folder / "hard.txt", ec);
    if (!ec) {
        EXPECT_EQ(CharactersLostBySave(cut, folder / "hard.txt"), 50u);
    }
#ifndef _WIN32
    std::filesystem::create_symlink(cut, folder / "link.txt");
    EXPECT_EQ(CharactersLostBySave(cut, folder / "link.txt"), 50u);
#endif
    // Another file, even one as long, a new file and nothing cut lose nothing of the roster's file.
    EXPECT_EQ(CharactersLostBySave(cut, folder / "other.txt"), 0u);
    EXPECT_EQ(CharactersLostBySave(cut, folder / "new.txt"), 0u);
    EXPECT_EQ(CharactersLostBySave({}, cut), 0u);
    // The file as it is now counts: grown, it loses more; saved whole, nothing.
    WriteBytes(cut, NamedLines(230));
    EXPECT_EQ(CharactersLostBySave(cut, cut), 130u);
    _TinyDim dim;
    SaveRoster(cut, dim, rows);
    EXPECT_EQ(CharactersLostBySave(cut, cut), 0u);
}
