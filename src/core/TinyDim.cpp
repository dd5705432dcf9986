// SPDX-License-Identifier: GPL-3.0-or-later
#include "TinyDim.h"

#include "Errors.h"
#include "TextFile.h"

#include <algorithm>

namespace pykora {

namespace {

// Covers bytes 0x01 to 0x20 but not NUL, because ParseCommaText cuts its text at the first NUL
// before it scans.
bool IsBlankOrControl(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

// NUL counts here too (u <= 0x20). A blank must be quoted because ParseCommaText ends an unquoted
// field at any blank: unquoted, "a b" would read back as two fields.
bool NeedsQuotes(const std::string& cell)
{
    // Quote, comma, blank and control bytes all lie below 0x40, so no Shift_JIS trail byte
    // can be mistaken for them.
    return std::any_of(cell.begin(), cell.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || c == '"' || c == ',';
    });
}

// Callers test only the upper bound first. A negative c always passes "c >= size", so it reaches
// this check and throws instead of indexing.
void CheckColumn(int c)
{
    if (c < 0)
        throw ListIndexError(c);
}

}  // namespace

void SplitTabs(std::string_view line, std::vector<std::string>& cells)
{
    // The vector is cleared first, so one vector can be reused across lines. For example, "a\t\tb"
    // gives "a", "", "b".
    cells.clear();
    for (;;) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            cells.emplace_back(line);
            return;
        }
        cells.emplace_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
}

std::string ToCommaText(const std::vector<std::string>& cells)
{
    // Without this, the row would give an empty text, which ParseCommaText reads as no fields at
    // all.
    if (cells.size() == 1 && cells.front().empty())
        return "\"\"";
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += ',';
        const std::string& cell = cells[i];
        if (!NeedsQuotes(cell)) {
            text += cell;
            continue;
        }
        // Inner quotes are doubled: a"b becomes "a""b".
        text += '"';
        for (char c : cell) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

// Fields need no comma between them: an unquoted field stops at a blank or a control byte, so "a
// b" gives "a" and "b". A quoted field that is never closed runs to the end of the text.
std::vector<std::string> ParseCommaText(std::string_view text)
{
    // A NUL ends the text, as it would for a C string.
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);

    std::vector<std::string> fields;
    std::size_t p = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (p < n && IsBlankOrControl(text[p]))
            ++p;
    };

    skipBlanks();
    while (p < n) {
        std::string field;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    // A doubled quote inside quotes stands for one quote and does not close the
                    // field.
                    if (p + 1 < n && text[p + 1] == '"') {
                        field += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && !IsBlankOrControl(text[p]) && text[p] != ',')
                ++p;
            field.assign(text.substr(start, p - start));
        }
        fields.push_back(std::move(field));
        skipBlanks();
        // Only one comma is consumed after a field. With ",," the next pass finds a comma at once
        // and stores an empty unquoted field.
        if (p < n && text[p] == ',') {
            ++p;
            skipBlanks();
        }
    }
    return fields;
}

const _TinyDim::RowData& _TinyDim::rowAt(int r) const
{
    // Only the lower bound is checked here. Every caller first compares r with Count() and answers
    // quietly, or throws (Row), when r is past the end.
    if (r < 0)
        throw ListIndexError(r);
    return rows_[static_cast<std::size_t>(r)];
}

_TinyDim::RowData& _TinyDim::rowAt(int r)
{
    if (r < 0)
        throw ListIndexError(r);
    return rows_[static_cast<std::size_t>(r)];
}

void _TinyDim::raiseColCount(std::size_t cells)
{
    // Takes the maximum, so shorter rows never narrow the saved width.
    colCount_ = std::max(colCount_, static_cast<int>(cells));
}

std::string _TinyDim::Data(int c, int r) const
{
    if (r >= Count())
        return {};
    const RowData& row = rowAt(r);
    if (c >= static_cast<int>(row.cells.size()))
        return {};
    CheckColumn(c);
    return row.cells[static_cast<std::size_t>(c)];
}

void _TinyDim::SetData(int c, int r, std::string value)
{
    if (r >= Count())
        return;
    RowData& row = rowAt(r);
    if (c < static_cast<int>(row.cells.size())) {
        CheckColumn(c);
        row.cells[static_cast<std::size_t>(c)] = std::move(value);
    } else {
        // Lengthening: writing c = 3 into a one-cell row adds two empty cells and then the value,
        // giving four cells and a ColCount of at least 4.
        row.cells.resize(static_cast<std::size_t>(c));
        row.cells.push_back(std::move(value));
        raiseColCount(row.cells.size());
    }
    modified_ = true;
}

int _TinyDim::TextLength(int c) const
{
    if (c >= colCount_)
        return 0;
    std::size_t longest = 0;
    for (const RowData& row : rows_) {
        if (c < static_cast<int>(row.cells.size())) {
            CheckColumn(c);
            longest = std::max(longest, row.cells[static_cast<std::size_t>(c)].size());
        }
    }
    return static_cast<int>(longest);
}

std::string _TinyDim::CommaText(int r) const
{
    if (r >= Count())
        return {};
    return ToCommaText(rowAt(r).cells);
}

void _TinyDim::SetCommaText(int r, std::string_view text)
{
    if (r >= Count())
        return;
    RowData& row = rowAt(r);
    row.cells = ParseCommaText(text);
    // A row always holds at least one cell; a text without any field leaves one empty cell.
    if (row.cells.empty())
        row.cells.emplace_back();
    // A shorter text keeps ColCount as it was; only Clear lowers it.
    raiseColCount(row.cells.size());
    modified_ = true;
}

int _TinyDim::RecNo(int r) const
{
    // A row made by AddRow, a load or AppendRow starts with recNo 0, so -1 only means past the
    // end.
    if (r >= Count())
        return -1;
    return rowAt(r).recNo;
}

void _TinyDim::SetRecNo(int r, int tag)
{
    if (r >= Count())
        return;
    rowAt(r).recNo = tag;
}

void _TinyDim::Clear()
{
    rows_.clear();
    // fileName_ survives Clear, and LoadFromFile sets it again straight after.
    modified_ = false;
    colCount_ = 0;
}

int _TinyDim::AddRow()
{
    RowData row;
    row.cells.emplace_back();
    rows_.push_back(std::move(row));
    modified_ = true;
    return Count() - 1;
}

bool _TinyDim::LoadFromFile(const std::filesystem::path& path)
{
    // Clearing comes before the existence check, so a missing file leaves an empty table that
    // keeps the new name. A successful load leaves Modified false, since LoadFromStrings never
    // sets it.
    Clear();
    fileName_ = path;
    if (!IsExistingFile(fileName_))
        return false;
    return LoadFromStrings(ReadTextLines(fileName_));
}

bool _TinyDim::LoadFromStrings(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return false;
    // Rows are appended to what is there; only LoadFromFile clears first.
    rows_.reserve(rows_.size() + lines.size());
    for (const std::string& line : lines) {
        RowData row;
        SplitTabs(line, row.cells);
        raiseColCount(row.cells.size());
        rows_.push_back(std::move(row));
    }
    return true;
}

void _TinyDim::AppendRow(std::vector<std::string> cells)
{
    if (cells.empty())
        cells.emplace_back();
    raiseColCount(cells.size());
    RowData row;
    row.cells = std::move(cells);
    rows_.push_back(std::move(row));
}

void _TinyDim::SaveToFile(const std::filesystem::path& path) const
{
    WriteFileBytes(path, SaveToText());
}

std::string _TinyDim::SaveToText() const
{
    std::string text;
    for (const RowData& row : rows_) {
        if (!row.cells.empty())
            text += row.cells.front();
        for (std::size_t i = 1; i < row.cells.size(); ++i) {
            text += '\t';
            text += row.cells[i];
        }
        // Padding keeps the width on reload: with ColCount 3, the row ["a"] becomes "a\t\t\r\n",
        // which SplitTabs reads back as three cells.
        if (static_cast<int>(row.cells.size()) < colCount_)
            text.append(static_cast<std::size_t>(colCount_) - row.cells.size(), '\t');
        text += "\r\n";
    }
    return text;
}

const std::vector<std::string>& _TinyDim::Row(int r) const
{
    // Unlike Data or RecNo, a row past the end throws here, because there is no row to return a
    // reference to.
    if (r >= Count())
        throw ListIndexError(r);
    return rowAt(r).cells;
}

}  // namespace pykora
