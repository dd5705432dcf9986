// SPDX-License-Identifier: GPL-3.0-or-later
#include "Exclusions.h"

#include "Errors.h"
#include "TextFile.h"

#include <algorithm>

namespace pykora {

// Counts the run of ASCII digits at the start. For "1234 note" the run is 4, giving "1234". For
// "12ab" the run is 2, and for "123456" it is 6, so both give nothing: a longer run is refused,
// not cut to five. An empty line also gives nothing.
std::optional<std::string> ParseExclusionLine(std::string_view line)
{
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits < 3 || digits > 5)
        return std::nullopt;
    return std::string(line.substr(0, digits));
}

// Entries and lines grow together, so index k of both belongs to the same source line.
ExclusionLists ParseExclusionLines(const std::vector<std::string>& lines)
{
    ExclusionLists lists;
    for (const std::string& line : lines) {
        if (auto entry = ParseExclusionLine(line)) {
            lists.entries.push_back(std::move(*entry));
            lists.lines.push_back(line);
        }
    }
    return lists;
}

std::filesystem::path ExclusionFilePath(const std::filesystem::path& folder)
{
    return folder / "eliminate.txt";
}

namespace {

// Keeps of the lines that hold an entry what was asked for; the rest of a file, however
// long, is only counted. Whether a line holds an entry shows in its first six bytes.
class ExclusionReader final : public LineSink {
public:
    ExclusionReader(bool keepText, const WorkStop* stop) : keepText_(keepText), stop_(stop) {}

    // The first six bytes of a line are gathered in head_ before anything is judged. A piece may
    // hold fewer, and then the rest arrives in later pieces. Once a line is refused, its remaining
    // pieces are ignored. After deciding, the rest of the line goes to text only when keepText_ is
    // set.
    void Piece(std::string_view bytes) override
    {
        if (dropping_)
            return;
        if (!decided_) {
            const std::size_t take = std::min(bytes.size(), kDeciding - head_.size());
            head_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (head_.size() < kDeciding)
                return;
            Decide();
            if (dropping_)
                return;
        }
        if (keepText_)
            list.text.append(bytes);
    }

    // A line shorter than six bytes is judged only here, when it ends. A kept line adds its entry,
    // counts once and gets CR LF in the text. Returning false ends the reading when a stop was
    // asked for.
    bool EndLine() override
    {
        anyLine = true;
        if (!decided_)
            Decide();
        if (!dropping_) {
            list.inForce.Add(std::string_view(entry_, entryLength_));
            ++list.lines;
            if (keepText_)
                list.text += "\r\n";
        }
        // Resets the per-line state for the next line; Decide has already cleared head_.
        decided_ = false;
        dropping_ = false;
        return !StopRequested(stop_);
    }

    // Asked before each block of the file.
    bool Stopped() const override { return stop_ && stop_->Step(); }

    bool anyLine = false;
    ExclusionFileList list;

private:
    // An entry has at most five digits, and the sixth byte shows whether the digit run stops
    // there. For example, "12345x" is kept, but "123456" is not.
    static constexpr std::size_t kDeciding = 6;

    // head_ is appended to text here, before the rest of the line's bytes, so the kept text stays
    // in file order.
    void Decide()
    {
        decided_ = true;
        const std::optional<std::string> entry = ParseExclusionLine(head_);
        if (!entry) {
            dropping_ = true;
        } else {
            entryLength_ = entry->size();
            // The entry is at most five characters, so it fits in entry_. It has no terminator;
            // entryLength_ gives its length.
            entry->copy(entry_, entryLength_);
            if (keepText_)
                list.text += head_;
        }
        head_.clear();
    }

    const bool keepText_;
    const WorkStop* stop_;
    std::string head_; // the first bytes of the line, until they decide
    char entry_[kDeciding] = {};
    std::size_t entryLength_ = 0;
    bool decided_ = false;
    bool dropping_ = false;
};

}  // namespace

std::optional<ExclusionFileList> ReadExclusionList(const std::filesystem::path& path, bool keepText,
                                                   const WorkStop* stop)
{
    if (!IsExistingFile(path))
        return std::nullopt;
    ExclusionReader reader(keepText, stop);
    ReadLines(path, reader);
    // A file with no line at all, or a reading that was stopped, gives nothing even when some
    // entries were read.
    if (!reader.anyLine || StopRequested(stop))
        return std::nullopt;
    return std::move(reader.list);
}

// Nothing read means Empty, and any kept line means None. Only a file with lines but no entry is
// tested for binary content.
ExclusionFault ExclusionFaultOf(const std::filesystem::path& path, const std::optional<ExclusionFileList>& list)
{
    if (!list)
        return ExclusionFault::Empty;
    if (list->lines > 0)
        return ExclusionFault::None;
    return LooksBinary(path) ? ExclusionFault::Binary : ExclusionFault::NoEntry;
}

std::string ExclusionFaultReason(ExclusionFault fault)
{
    switch (fault) {
    case ExclusionFault::None:
        break;
    case ExclusionFault::Empty:
        return "は空のファイルです";
    case ExclusionFault::Binary:
        return "はテキストではなく、バイナリデータのファイルです";
    case ExclusionFault::NoEntry:
        return "には3〜5桁の数字で始まる行がありません";
    }
    return {};
}

std::string ExclusionFaultNotice(const std::filesystem::path& file, ExclusionFault fault)
{
    if (fault == ExclusionFault::None)
        return {};
    // With Empty, the notice names the count of initial entries, which is six. For the other
    // faults it says no number is excluded.
    return "除外リスト " + PathText(file) + " " + ExclusionFaultReason(fault) + "。" +
           (fault == ExclusionFault::Empty ? "初期の除外番号" + std::to_string(kInitialExclusionEntries.size()) +
                                                 "件を使います"
                                           : std::string("除外する番号はありません"));
}

std::optional<std::vector<std::string>> ReadExclusionFile(const std::filesystem::path& path,
                                                          const WorkStop* stop)
{
    // The text kept as CR LF lines is split back into one string per valid line.
    std::optional<ExclusionFileList> list = ReadExclusionList(path, true, stop);
    if (!list)
        return std::nullopt;
    return SplitLines(list->text);
}

}  // namespace pykora
