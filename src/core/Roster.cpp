#include "Roster.h"

#include "TextFile.h"

namespace pykora {

RosterLoadResult LoadRoster(const std::filesystem::path& path, _TinyDim& charDim, Roster& rows)
{
    RosterLoadResult result;
    if (!IsExistingFile(path)) {
        charDim.Clear();
        rows.clear();
        return result;
    }

    // Read into a fresh table first, so a file that cannot be read leaves everything as it
    // was. Only the lines up to the one past the limit are kept: later lines would never be
    // shown or saved, and a huge file must not fill the memory with them.
    const std::string bytes = ReadFileBytes(path);
    std::vector<std::string> wanted;
    int named = 0;
    ForEachLine(bytes, [&](std::string_view line) {
        wanted.emplace_back(line);
        if (!line.empty() && line.front() != '\t')
            ++named;
        return named <= kMaxCharacters;
    });
    _TinyDim loaded;
    loaded.SetFileName(path);
    loaded.LoadFromStrings(wanted);

    Roster fresh;
    fresh.reserve(static_cast<std::size_t>(std::min(named, kMaxCharacters)));
    for (int r = 0; r < loaded.Count(); ++r) {
        const std::vector<std::string>& cells = loaded.Row(r);
        if (cells.front().empty())
            continue;
        if (static_cast<int>(fresh.size()) >= kMaxCharacters) {
            result.overLimit = true;
            break;
        }
        RosterRow row;
        row.name = cells.front();
        for (int s = 0; s < kSlotCount; ++s) {
            const auto field = static_cast<std::size_t>(s + 1);
            if (field < cells.size())
                row.orbs[static_cast<std::size_t>(s)] = cells[field];
        }
        fresh.push_back(std::move(row));
    }

    charDim = std::move(loaded);
    rows = std::move(fresh);
    result.fileExisted = true;
    return result;
}

void SaveRoster(const std::filesystem::path& path, _TinyDim& charDim, const Roster& rows)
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
    charDim.SaveToFile(path);
}

RosterRow NewCharacter()
{
    RosterRow row;
    row.name = "No Name";
    row.orbs.fill(" ");
    return row;
}

}  // namespace pykora
