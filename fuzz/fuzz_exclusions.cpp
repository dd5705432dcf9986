// SPDX-License-Identifier: GPL-3.0-or-later
// The exclusion-list parse: entries are 3 to 5 ASCII digits that begin their line.
#include "Exclusions.h"
#include "FuzzSupport.h"
#include "TextFile.h"

// Parses arbitrary bytes as exclusion-list lines and checks each entry against the line it is
// paired with: three to five ASCII digits that begin the line with no further digit after them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> lines = pykora::SplitLines(AsText(data, size));
    const pykora::ExclusionLists lists = pykora::ParseExclusionLines(lines);
    FUZZ_CHECK(lists.entries.size() == lists.lines.size());
    for (std::size_t i = 0; i < lists.entries.size(); ++i) {
        const std::string& entry = lists.entries[i];
        FUZZ_CHECK(entry.size() >= 3 && entry.size() <= 5);
        for (char c : entry)
            FUZZ_CHECK(c >= '0' && c <= '9');
        FUZZ_CHECK(lists.lines[i].compare(0, entry.size(), entry) == 0);
        const std::string& line = lists.lines[i];
        // The character after the entry is checked, so a line "123456" may not yield "12345".
        FUZZ_CHECK(line.size() == entry.size() || line[entry.size()] < '0' || line[entry.size()] > '9');
    }
    return 0;
}
