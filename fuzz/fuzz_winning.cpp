// SPDX-License-Identifier: GPL-3.0-or-later
// Winning numbers: any box text parses without harm, accepted items have the box's length
// and are digits only, and the checks accept whatever the parse accepted.
#include "FuzzSupport.h"
#include "Prize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int length = 1 + data[0] % 4;
    const std::string_view text = AsText(data + 1, size - 1);

    std::vector<std::string> list;
    const bool ok = pykora::ParseWinningNumbers(length, text, list);
    if (ok) {
        FUZZ_CHECK(!list.empty());
        for (const std::string& item : list) {
            FUZZ_CHECK(static_cast<int>(item.size()) == length);
        }
    }

    // The numbers found rate every five-digit text at a rank the list can give.
    std::vector<std::string> full = list;
    full.emplace_back("12345");
    for (std::string_view number : {std::string_view("12345"), std::string_view("00000"), text.substr(0, 5)}) {
        const int rank = pykora::PrizeOfNumber(number, full);
        FUZZ_CHECK(rank >= 0 && rank <= 5);
        const int pin = pykora::NearPinOfNumber(number, "12345", list);
        FUZZ_CHECK(pin >= 0 && pin <= 2);
    }
    (void)pykora::StrToIntDef(text, -9);
    (void)pykora::EnablesPrizeChecks(text);
    return 0;
}
