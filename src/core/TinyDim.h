// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pykora {

// Fills cells with the tab-separated cells of one line: N tabs give N + 1 cells, an empty
// line gives one empty cell. Blanks belong to the cells.
void SplitTabs(std::string_view line, std::vector<std::string>& cells);

// The comma form of a row: cells joined by ",", a cell holding a blank, a control
// character, a double quote or a comma quoted with inner quotes doubled; a row whose only
// cell is empty reads as "".
std::string ToCommaText(const std::vector<std::string>& cells);

// Parses the comma form back into fields (possibly none).
std::vector<std::string> ParseCommaText(std::string_view text);

// A small table of byte-string cells in rows, read from and written to tab-separated text
// files. Rows may differ in width; every row holds at least one cell. Cells are stored as
// they are: no conversion, trimming or quoting.
//
// Indices at or past an upper bound are answered quietly (an empty text, -1, nothing
// written); a negative index throws ListIndexError.
class _TinyDim {
public:
    _TinyDim() = default;

    // Cell c of row r; "" outside the table or past the row's end.
    std::string Data(int c, int r) const;
    // Writes cell c of row r, lengthening the row as needed; nothing when r >= Count().
    void SetData(int c, int r, std::string value);
    std::string Cells(int c, int r) const { return Data(c, r); }
    void SetCells(int c, int r, std::string value) { SetData(c, r, std::move(value)); }

    // Largest byte length of cell c over the rows that have it; 0 when c >= ColCount().
    int TextLength(int c) const;

    std::string CommaText(int r) const;
    void SetCommaText(int r, std::string_view text);

    int RecNo(int r) const;
    void SetRecNo(int r, int tag);

    int Count() const { return static_cast<int>(rows_.size()); }
    // The width used when saving; raised by loads and lengthening writes, never lowered
    // except by Clear().
    int ColCount() const { return colCount_; }
    bool Modified() const { return modified_; }
    const std::filesystem::path& FileName() const { return fileName_; }
    void SetFileName(std::filesystem::path path) { fileName_ = std::move(path); }

    void Clear();
    // Appends a row holding one empty cell and returns its index.
    int AddRow();

    // Replaces the contents with the file's lines; false when no file is there or it holds
    // no line. Throws FileOpenError when the file exists but cannot be read (the table is
    // already empty then).
    bool LoadFromFile(const std::filesystem::path& path);
    // Appends one row per line; false (and nothing changed) for no lines.
    bool LoadFromStrings(const std::vector<std::string>& lines);
    // Appends one row of the given cells (at least one) as a load does: ColCount rises,
    // Modified stays.
    void AppendRow(std::vector<std::string> cells);
    // Writes one CR LF line per row, padded with tabs to ColCount() cells. Throws
    // FileCreateError; the file that was there stays whole on failure.
    void SaveToFile(const std::filesystem::path& path) const;
    // The bytes SaveToFile writes.
    std::string SaveToText() const;

    // The cells of row r (for readers that want a whole row at once).
    const std::vector<std::string>& Row(int r) const;

private:
    struct RowData {
        std::vector<std::string> cells;
        int recNo = 0;
    };

    const RowData& rowAt(int r) const;
    RowData& rowAt(int r);
    void raiseColCount(std::size_t cells);

    std::vector<RowData> rows_;
    std::filesystem::path fileName_;
    bool modified_ = false;
    int colCount_ = 0;
};

}  // namespace pykora
