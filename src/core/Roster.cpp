// SPDX-License-Identifier: GPL-3.0-or-later
#include "Roster.h"

#include "Errors.h"
#include "Prize.h"
#include "Locations.h"
#include "TextFile.h"

#include <utility>

namespace pykora {

namespace {

// Keeps of a roster file only what is shown and saved: the first eleven fields of the named
// lines, up to the hundredth. Blank and nameless lines, further fields and the lines after
// the limit are passed over as they are read, so a huge file takes no more memory than a
// full roster.
class RosterReader : public LineSink {
public:
    explicit RosterReader(const std::atomic<bool>* stop) : stop_(stop) {}

    bool Stopped() const override { return stop_ && stop_->load(std::memory_order_relaxed); }

    void Piece(std::string_view bytes) override
    {
        if (firstLine_)
            FollowHeading(bytes);
        if (skipLine_)
            return;
        if (atLineStart_) {
            atLineStart_ = false;
            // A line whose first field is empty is not a character.
            if (bytes.front() == '\t') {
                skipLine_ = true;
                return;
            }
            named_ = true;
            cells_.assign(1, std::string());
        }
        for (;;) {
            const std::size_t tab = bytes.find('\t');
            cells_.back().append(bytes.substr(0, tab));
            if (tab == std::string_view::npos)
                return;
            if (cells_.size() == kFields) {
                skipLine_ = true;
                return;
            }
            cells_.emplace_back();
            bytes.remove_prefix(tab + 1);
        }
    }

    bool EndLine() override
    {
        if (std::exchange(firstLine_, false) && headingMatched_ == heading_.size()) {
            hitResults = true;
            return false;
        }
        const bool named = named_;
        atLineStart_ = true;
        skipLine_ = false;
        named_ = false;
        if (!named)
            return true;
        if (rows.size() >= static_cast<std::size_t>(kMaxCharacters)) {
            overLimit = true;
            return false;
        }
        RosterRow row;
        row.name = std::move(cells_[0]);
        for (std::size_t field = 1; field < cells_.size(); ++field)
            row.orbs[field - 1] = std::move(cells_[field]);
        rows.push_back(std::move(row));
        return true;
    }

    Roster rows;
    bool overLimit = false;
    bool hitResults = false; // the first line is the hit-result file's heading

private:
    static constexpr std::size_t kFields = kSlotCount + 1;

    // How much of the first line has matched the heading so far; past it, never.
    void FollowHeading(std::string_view bytes)
    {
        if (headingMatched_ <= heading_.size() && heading_.substr(headingMatched_, bytes.size()) == bytes)
            headingMatched_ += bytes.size();
        else
            headingMatched_ = heading_.size() + 1;
    }

    const std::string_view heading_ = HitResultsHeading();
    bool firstLine_ = true;
    std::size_t headingMatched_ = 0;

    const std::atomic<bool>* stop_;
    std::vector<std::string> cells_;
    bool atLineStart_ = true;
    bool skipLine_ = false;
    bool named_ = false;
};

}  // namespace

RosterLoadResult LoadRoster(const std::filesystem::path& path, Roster& rows, const std::atomic<bool>* stop)
{
    RosterLoadResult result;
    if (!IsExistingFile(path)) {
        rows.clear();
        return result;
    }
    // Read into fresh rows first, so a file that cannot be read leaves everything as it was.
    RosterReader reader(stop);
    ReadLines(path, reader);
    if (reader.Stopped()) {
        result.calledOff = true;
        result.fileExisted = true;
        return result;
    }
    if (reader.hitResults)
        throw HitResultsFileError(path);
    rows = std::move(reader.rows);
    result.overLimit = reader.overLimit;
    result.fileExisted = true;
    return result;
}

RosterLoadResult LoadRoster(const std::filesystem::path& path, _TinyDim& charDim, Roster& rows)
{
    Roster loadedRows;
    // A file that cannot be read throws here and leaves both as they were.
    const RosterLoadResult result = LoadRoster(path, loadedRows);
    if (!result.fileExisted) {
        charDim.Clear();
        rows.clear();
        return result;
    }
    // The table holds what was kept, as the file's first fields.
    _TinyDim loaded;
    loaded.SetFileName(path);
    std::vector<std::string> cells;
    for (const RosterRow& row : loadedRows) {
        cells.assign(1, row.name);
        cells.insert(cells.end(), row.orbs.begin(), row.orbs.end());
        loaded.AppendRow(cells);
    }
    charDim = std::move(loaded);
    rows = std::move(loadedRows);
    return result;
}

namespace {

// Counts the characters of a roster file as LoadRoster finds them, without keeping any.
class CharacterCounter : public LineSink {
public:
    explicit CharacterCounter(const std::atomic<bool>* stop) : stop_(stop) {}

    bool Stopped() const override { return stop_ && stop_->load(std::memory_order_relaxed); }

    void Piece(std::string_view bytes) override
    {
        if (atLineStart_)
            named_ = bytes.front() != '\t';
        atLineStart_ = false;
    }

    bool EndLine() override
    {
        count += named_ ? 1 : 0;
        named_ = false;
        atLineStart_ = true;
        return true;
    }

    std::size_t count = 0;

private:
    const std::atomic<bool>* stop_;
    bool atLineStart_ = true;
    bool named_ = false;
};

}  // namespace

std::size_t CountRosterCharacters(const std::filesystem::path& path, const std::atomic<bool>* stop)
{
    if (!IsExistingFile(path))
        return 0;
    CharacterCounter counter(stop);
    ReadLines(path, counter);
    return counter.Stopped() ? 0 : counter.count;
}

std::size_t CharactersLostBySave(const std::filesystem::path& cutFrom, const std::filesystem::path& target,
                                 const std::atomic<bool>* stop)
{
    if (!IsSameFile(cutFrom, target))
        return 0;
    const std::size_t characters = CountRosterCharacters(target, stop);
    const auto kept = static_cast<std::size_t>(kMaxCharacters);
    return characters > kept ? characters - kept : 0;
}

void SaveRoster(const std::filesystem::path& path, _TinyDim& charDim, const Roster& rows)
{
    WriteFileBytes(path, RosterText(charDim, rows));
}

std::string RosterText(const Roster& rows)
{
    // What the table below writes: eleven fields a named row, CR LF; no copy of the names
    // on the way.
    std::size_t size = 0;
    for (const RosterRow& row : rows) {
        if (row.name.empty())
            continue;
        size += row.name.size() + kSlotCount + 2;
        for (const std::string& orb : row.orbs)
            size += orb.size();
    }
    std::string text;
    text.reserve(size);
    for (const RosterRow& row : rows) {
        if (row.name.empty())
            continue;
        text += row.name;
        for (const std::string& orb : row.orbs) {
            text += '\t';
            text += orb;
        }
        text += "\r\n";
    }
    return text;
}

std::string RosterText(_TinyDim& charDim, const Roster& rows)
{
    charDim.Clear();
    for (const RosterRow& row : rows) {
        if (row.name.empty())
            continue;
        const int r = charDim.AddRow();
        charDim.SetData(0, r, row.name);
        for (int s = 0; s < kSlotCount; ++s)
            charDim.SetData(s + 1, r, row.orbs[static_cast<std::size_t>(s)]);
    }
    return charDim.SaveToText();
}

RosterRow NewCharacter()
{
    RosterRow row;
    row.name = "No Name";
    row.orbs.fill(" ");
    return row;
}

}  // namespace pykora
