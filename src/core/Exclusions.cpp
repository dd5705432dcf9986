#include "Exclusions.h"

#include "TextFile.h"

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

std::optional<std::vector<std::string>> ReadExclusionFile(const std::filesystem::path& path)
{
    if (!IsExistingFile(path))
        return std::nullopt;
    std::vector<std::string> lines = ReadTextLines(path);
    if (lines.empty())
        return std::nullopt;
    return lines;
}

}  // namespace pykora
