// SPDX-License-Identifier: GPL-3.0-or-later
// Line reading and tab splitting: any bytes load, and what the table writes reads back the same.
#include "FuzzSupport.h"
#include "TextFile.h"
#include "TinyDim.h"

#include <filesystem>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    const std::vector<std::string> lines = pykora::SplitLines(text);
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find('\r') == std::string::npos);
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        FUZZ_CHECK(line.find('\0') == std::string::npos);
        std::vector<std::string> cells;
        pykora::SplitTabs(line, cells);
        FUZZ_CHECK(!cells.empty());
        std::size_t tabs = 0;
        for (char c : line)
            tabs += c == '\t';
        FUZZ_CHECK(cells.size() == tabs + 1);
    }

    pykora::_TinyDim dim;
    dim.LoadFromStrings(lines);
    FUZZ_CHECK(dim.Count() == static_cast<int>(lines.size()));

    // Save and load back: every row keeps its cells, padded to the table's width.
    static const std::filesystem::path path =
        std::filesystem::path("/dev/shm").concat("/pykora_fuzz_lines_" + std::to_string(getpid()));
    dim.SaveToFile(path);
    pykora::_TinyDim again;
    again.LoadFromFile(path);
    FUZZ_CHECK(again.Count() == dim.Count());
    for (int r = 0; r < dim.Count(); ++r) {
        const auto& before = dim.Row(r);
        const auto& after = again.Row(r);
        FUZZ_CHECK(static_cast<int>(after.size()) == std::max<int>(dim.ColCount(), static_cast<int>(before.size())));
        for (std::size_t c = 0; c < after.size(); ++c)
            FUZZ_CHECK(after[c] == (c < before.size() ? before[c] : std::string()));
    }
    return 0;
}
