// SPDX-License-Identifier: GPL-3.0-or-later
// The comma form: any text parses, and the form of any row parses back to that row.
#include "FuzzSupport.h"
#include "TinyDim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = AsText(data, size);
    const std::vector<std::string> fields = pykora::ParseCommaText(text);

    // Cells from the input split at 0x01 bytes; NUL ends a text, so cells never hold it.
    std::vector<std::string> cells(1);
    for (char c : text) {
        if (c == '\x01')
            cells.emplace_back();
        else if (c != '\0')
            cells.back() += c;
    }
    const std::string form = pykora::ToCommaText(cells);
    const std::vector<std::string> back = pykora::ParseCommaText(form);
    // The form cannot tell a last empty cell after a comma from nothing: "a," reads as "a".
    std::vector<std::string> expected = cells;
    if (expected.size() > 1 && expected.back().empty())
        expected.pop_back();
    FUZZ_CHECK(back == expected);

    pykora::_TinyDim dim;
    dim.AddRow();
    dim.SetCommaText(0, text);
    FUZZ_CHECK(!dim.Row(0).empty());
    (void)fields;
    return 0;
}
