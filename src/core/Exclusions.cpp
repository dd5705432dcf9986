#include "Exclusions.h"

#include "TextFile.h"

#include <algorithm>

namespace pykora {

std::optional<std::string> ParseExclusionLine(std::string_view line)
{
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits < 3 || digits > 5)
        return std::nullopt;
    return std::string(line.substr(0, digits));
}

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

// Keeps the lines that hold an entry; the rest of a file, however long, is only counted.
// Whether a line holds an entry shows in its first six bytes.
class ExclusionReader final : public LineSink {
public:
    explicit ExclusionReader(const std::atomic<bool>* stop) : stop_(stop) {}

    void Piece(std::string_view bytes) override
    {
        if (dropping_)
            return;
        if (!decided_) {
            const std::size_t take = std::min(bytes.size(), kDeciding - line_.size());
            line_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (line_.size() < kDeciding)
                return;
            decided_ = true;
            if (!ParseExclusionLine(line_)) {
                dropping_ = true;
                line_.clear();
                return;
            }
        }
        line_.append(bytes);
    }

    bool EndLine() override
    {
        anyLine = true;
        if (!dropping_ && ParseExclusionLine(line_))
            lines.push_back(std::move(line_));
        line_.clear();
        decided_ = false;
        dropping_ = false;
        // Once a line: a relaxed load is as cheap as the test of a flag.
        return !Stopped();
    }

    bool Stopped() const override { return stop_ && stop_->load(std::memory_order_relaxed); }

    bool anyLine = false;
    std::vector<std::string> lines;

private:
    static constexpr std::size_t kDeciding = 6;
    const std::atomic<bool>* stop_;
    std::string line_;
    bool decided_ = false;
    bool dropping_ = false;
};

}  // namespace

std::optional<std::vector<std::string>> ReadExclusionFile(const std::filesystem::path& path,
                                                          const std::atomic<bool>* stop)
{
    if (!IsExistingFile(path))
        return std::nullopt;
    ExclusionReader reader(stop);
    ReadLines(path, reader);
    if (!reader.anyLine || reader.Stopped())
        return std::nullopt;
    return std::move(reader.lines);
}

}  // namespace pykora
