// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "TestFiles.h"
#include "TinyDim.h"

#include <gtest/gtest.h>

using pykora::_TinyDim;
using Cells = std::vector<std::string>;

// Each case expects one more cell than the line has tabs, with spaces kept as they are. So a
// trailing tab gives an empty last cell, an empty line gives one empty cell, and "x\t\ty" gives
// three cells with an empty middle.
TEST(SplitTabs, CellsFollowTheTabs)
{
    struct Case {
        std::string line;
        Cells cells;
    };
    const Case cases[] = {
        {"a\tb\t", {"a", "b", ""}},
        {"", {""}},
        {"a", {"a"}},
        {"\t\t", {"", "", ""}},
        {" a \t b", {" a ", " b"}},
        {"x\t\ty", {"x", "", "y"}},
    };
    for (const Case& c : cases) {
        // The output starts non-empty so the test checks that SplitTabs replaces it rather than
        // appending; a leftover "stale" cell would fail the comparison.
        Cells cells{"stale"};
        pykora::SplitTabs(c.line, cells);
        EXPECT_EQ(cells, c.cells) << "line: " << c.line;
    }
}

// On a table with no rows, reads of row 0 give defaults (empty text, record number -1, length 0)
// instead of throwing, and writes are ignored.
TEST(TinyDim, StartsEmptyAndAnswersOutOfRangeQuietly)
{
    _TinyDim dim;
    EXPECT_EQ(dim.Count(), 0);
    EXPECT_EQ(dim.ColCount(), 0);
    EXPECT_FALSE(dim.Modified());
    EXPECT_TRUE(dim.FileName().empty());
    EXPECT_EQ(dim.Data(0, 0), "");
    EXPECT_EQ(dim.RecNo(0), -1);
    EXPECT_EQ(dim.CommaText(3), "");
    EXPECT_EQ(dim.TextLength(0), 0);

    // A write past the last row makes no row and leaves Modified alone.
    dim.SetData(0, 0, "x");
    dim.SetCommaText(0, "a,b");
    dim.SetRecNo(0, 5);
    EXPECT_EQ(dim.Count(), 0);
    EXPECT_FALSE(dim.Modified());
}

TEST(TinyDim, AddRowAndWritesKeepColCountRules)
{
    _TinyDim dim;
    // AddRow returns the new row's index and sets Modified, but the width stays 0 until a write
    // reaches past it.
    EXPECT_EQ(dim.AddRow(), 0);
    EXPECT_TRUE(dim.Modified());
    dim.SetData(0, 0, "a");
    EXPECT_EQ(dim.ColCount(), 0) << "a write inside the row leaves the width alone";
    EXPECT_EQ(dim.Data(0, 0), "a");
    EXPECT_EQ(dim.Data(1, 0), "");

    // Writing column 3 of a one-cell row pads it with empty cells up to index 3, and ColCount
    // follows the widest row: 3 + 1 = 4.
    dim.SetData(3, 0, "v");
    EXPECT_EQ(dim.Row(0), (Cells{"a", "", "", "v"}));
    EXPECT_EQ(dim.ColCount(), 4);
    // A row that exists starts with record number 0, unlike the -1 reported for a row that does
    // not.
    EXPECT_EQ(dim.RecNo(0), 0);
    dim.SetRecNo(0, 42);
    EXPECT_EQ(dim.RecNo(0), 42);

    // Clear resets the width and the modified flag along with the rows.
    dim.Clear();
    EXPECT_EQ(dim.Count(), 0);
    EXPECT_EQ(dim.ColCount(), 0);
    EXPECT_FALSE(dim.Modified());
}

TEST(TinyDim, NegativeIndicesThrowTheListIndexError)
{
    _TinyDim dim;
    dim.AddRow();
    try {
        (void)dim.Data(0, -1);
        FAIL() << "no error";
    } catch (const pykora::ListIndexError& e) {
        // The whole message is matched, including the bad index in parentheses.
        EXPECT_STREQ(e.what(), "リストのインデックスが範囲を超えています (-1)");
    }
    EXPECT_THROW((void)dim.Data(-2, 0), pykora::ListIndexError);
    EXPECT_THROW(dim.SetData(-1, 0, "x"), pykora::ListIndexError);
    EXPECT_THROW(dim.SetData(0, -3, "x"), pykora::ListIndexError);
    EXPECT_THROW((void)dim.RecNo(-1), pykora::ListIndexError);
    EXPECT_THROW((void)dim.CommaText(-1), pykora::ListIndexError);
    EXPECT_EQ(dim.Data(-1, 5), "") << "the upper bound is tested first";
}

TEST(TinyDim, TextLengthCountsBytes)
{
    _TinyDim dim;
    dim.LoadFromStrings({"ab\t\x83\x41\x83\x43\x83\x45", "abc"});
    // TextLength takes a column and gives its longest cell in bytes: column 0 holds "ab" and
    // "abc", so 3; column 1 holds the six-byte cell, so 6; no row reaches column 2, so 0.
    EXPECT_EQ(dim.TextLength(0), 3);
    EXPECT_EQ(dim.TextLength(1), 6) << "double-byte characters count two bytes each";
    EXPECT_EQ(dim.TextLength(2), 0);
}

// A field is quoted when it holds a space, comma, quote or tab, with inner quotes doubled. An
// empty field is quoted only when it is the row's sole field; a trailing empty field after "1,2"
// is written bare.
TEST(CommaText, ReadsTheRowInCommaForm)
{
    struct Case {
        Cells cells;
        std::string text;
    };
    const Case cases[] = {
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"1,2", ""}, "\"1,2\","},
        {{"tab\there"}, "\"tab\there\""},
        {{"\x83\x5c"}, "\x83\x5c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pykora::ToCommaText(c.cells), c.text);
}

// Spaces around fields are trimmed and also separate fields, a trailing comma adds no field, blank
// text gives no fields, and an unclosed quote takes the rest of the text.
TEST(CommaText, ParsesFields)
{
    struct Case {
        std::string text;
        Cells fields;
    };
    const Case cases[] = {
        {"a,b", {"a", "b"}},
        {"  a , b ", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {",b", {"", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {"\"\"", {""}},
        {"", {}},
        {"   ", {}},
        {"\"open", {"open"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pykora::ParseCommaText(c.text), c.fields) << "text: " << c.text;
}

TEST(CommaText, WriteReplacesCellsKeepsTagAndNeverLeavesARowEmpty)
{
    _TinyDim dim;
    dim.AddRow();
    dim.SetRecNo(0, 7);
    // The cells are replaced but the record number set above survives, and the width grows to the
    // three parsed fields.
    dim.SetCommaText(0, "x,\"y z\",w");
    EXPECT_EQ(dim.Row(0), (Cells{"x", "y z", "w"}));
    EXPECT_EQ(dim.RecNo(0), 7);
    EXPECT_EQ(dim.ColCount(), 3);
    EXPECT_EQ(dim.CommaText(0), "x,\"y z\",w");

    // Blank text parses to no fields; the row is given one empty cell instead, which reads back as
    // a quoted empty field.
    dim.SetCommaText(0, "  ");
    EXPECT_EQ(dim.Row(0), (Cells{""}));
    EXPECT_EQ(dim.CommaText(0), "\"\"");
}

// CR LF, LF alone and CR alone each end a row; a final line end adds no row, but an empty line
// before it does, so "x\r\n\r\n" gives two rows.
TEST(TinyDimFile, LineEndsAreReadAsTheyCome)
{
    struct Case {
        std::string bytes;
        std::vector<Cells> rows;
    };
    const Case cases[] = {
        {"x\r\ny\r\n", {{"x"}, {"y"}}},
        {"x\r\n\r\n", {{"x"}, {""}}},
        {"x\ny", {{"x"}, {"y"}}},
        {"x\ry\r", {{"x"}, {"y"}}},
        {"a\tb\r\n\n", {{"a", "b"}, {""}}},
        {"a\0b\r\nc", {{"a"}}},
        {"\r\n", {{""}}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteBytes(folder / "t.txt", c.bytes);
        _TinyDim dim;
        EXPECT_TRUE(dim.LoadFromFile(folder / "t.txt"));
        // ASSERT stops this case before the loop below indexes c.rows past its end when the counts
        // differ.
        ASSERT_EQ(dim.Count(), static_cast<int>(c.rows.size())) << c.bytes;
        for (int r = 0; r < dim.Count(); ++r)
            EXPECT_EQ(dim.Row(r), c.rows[static_cast<std::size_t>(r)]);
    }
}

TEST(TinyDimFile, MissingEmptyAndFolderPathsGiveFalse)
{
    TempFolder folder;
    _TinyDim dim;
    dim.LoadFromStrings({"stale"});
    // A failed load still empties the table and records the file name it was given.
    EXPECT_FALSE(dim.LoadFromFile(folder / "none.txt"));
    EXPECT_EQ(dim.Count(), 0);
    EXPECT_EQ(dim.FileName(), folder / "none.txt");

    WriteBytes(folder / "empty.txt", "");
    EXPECT_FALSE(dim.LoadFromFile(folder / "empty.txt"));
    EXPECT_EQ(dim.Count(), 0);
    EXPECT_EQ(dim.ColCount(), 0);

    std::filesystem::create_directory(folder / "dir.TXT");
    EXPECT_FALSE(dim.LoadFromFile(folder / "dir.TXT"));
}

// Saving pads every row with empty cells to ColCount, here 5, so the short row "d" is written with
// empty cells after it; the output is compared byte for byte with a stored file.
TEST(TinyDimFile, SavePadsRowsToColCountByteExact)
{
    TempFolder folder;
    _TinyDim dim;
    dim.LoadFromStrings({"a\tb\tc", "d", "e\tf\tg\th\ti"});
    EXPECT_EQ(dim.ColCount(), 5);
    dim.SaveToFile(folder / "out.txt");
    EXPECT_EQ(ReadBytes(folder / "out.txt"), ReadBytes(TestData("padded.txt")));

    // Reading the saved file gives the padded rows back.
    _TinyDim again;
    again.LoadFromFile(folder / "out.txt");
    EXPECT_EQ(again.Row(1), (Cells{"d", "", "", "", ""}));
}

// Every row ends in CR LF, the last one included, and saving an empty table overwrites the old
// file with zero bytes.
TEST(TinyDimFile, SaveWritesCrLfAndEmptyTableGivesZeroBytes)
{
    TempFolder folder;
    _TinyDim dim;
    dim.AddRow();
    dim.SetData(0, 0, "a");
    dim.SaveToFile(folder / "one.txt");
    EXPECT_EQ(ReadBytes(folder / "one.txt"), "a\r\n");

    dim.Clear();
    dim.SaveToFile(folder / "one.txt");
    EXPECT_EQ(ReadBytes(folder / "one.txt"), "");
}

// Unlike a missing file, which makes LoadFromFile return false, a file that exists but cannot be
// opened throws, and the message carries the path.
TEST(TinyDimFile, UnreadableFileThrowsWithItsMessage)
{
    TempFolder folder;
    const auto path = UnreadableFile(folder);
    _TinyDim dim;
    dim.LoadFromStrings({"old"});
    try {
        dim.LoadFromFile(path);
        FAIL() << "no error";
    } catch (const pykora::FileOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + path.string() + " は開けません");
    }
    EXPECT_EQ(dim.Count(), 0) << "the table is cleared before the read";
}

// A save that cannot create its target throws FileCreateError with the path in the message.
TEST(TinyDimFile, FailedSaveThrowsAndKeepsTheOldFile)
{
    TempFolder folder;
    _TinyDim dim;
    dim.LoadFromStrings({"new"});
    const auto missingFolder = folder / "no" / "such" / "out.txt";
    try {
        dim.SaveToFile(missingFolder);
        FAIL() << "no error";
    } catch (const pykora::FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + missingFolder.string() + " を作成できません");
    }
    // A folder in the way of the target cannot be replaced.
    std::filesystem::create_directory(folder / "taken.txt");
    EXPECT_THROW(dim.SaveToFile(folder / "taken.txt"), pykora::FileCreateError);
    // The directory in the way is left in place after the failed save.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.txt"));
}
