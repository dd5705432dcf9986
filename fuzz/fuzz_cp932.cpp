// SPDX-License-Identifier: GPL-3.0-or-later
// CP932 decoding and encoding: any bytes decode to valid UTF-8, and text that decoded
// cleanly encodes to bytes that decode to the same text.
#include "Cp932.h"
#include "FuzzSupport.h"

#include <utility>

namespace {

bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n;
    }
    return true;
}

// The text as it reads back: what Linux input methods type is written as the Windows form.
std::string WindowsForms(std::string_view s)
{
    static const std::pair<std::string_view, std::string_view> forms[] = {
        {"\u301C", "\uFF5E"}, {"\u2212", "\uFF0D"}, {"\u2016", "\u2225"}, {"\u00A2", "\uFFE0"},
        {"\u00A3", "\uFFE1"}, {"\u00AC", "\uFFE2"}, {"\u2014", "\u2015"}};
    std::string out(s);
    for (const auto& [typed, windows] : forms)
        for (std::size_t at = out.find(typed); at != std::string::npos; at = out.find(typed, at + windows.size()))
            out.replace(at, typed.size(), windows);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = AsText(data, size);
    const std::string text = pykora::DecodeCp932(bytes);
    FUZZ_CHECK(IsValidUtf8(text));
    if (text.find("\xEF\xBF\xBD") == std::string::npos) {
        const std::optional<std::string> encoded = pykora::EncodeCp932(text);
        FUZZ_CHECK(encoded.has_value());
        FUZZ_CHECK(pykora::DecodeCp932(*encoded) == text);
    }
    // Arbitrary bytes as UTF-8: either refused or encoded to something that decodes back.
    if (const std::optional<std::string> encoded = pykora::EncodeCp932(bytes))
        FUZZ_CHECK(pykora::DecodeCp932(*encoded) == WindowsForms(bytes));
    return 0;
}
