// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cp932.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using pykora::DecodeCp932;
using pykora::EncodeCp932;

namespace {

struct Pair {
    const char* bytes;
    const char* text;
    const char* what;
};

// Both ways: these bytes read as this text, and the text is written as these bytes.
const Pair kPairs[] = {
    {"\x83\x4c\x83\x83\x83\x89\x96\xbc", "キャラ名", "JIS X 0208 kana and kanji"},
    {"abc 123\t\\~", "abc 123\t\\~", "ASCII, backslash and tilde kept"},
    {"\xb1\xdf", "ｱﾟ", "half-width kana"},
    {"\x87\x40\x87\x54", "①Ⅰ", "NEC row 13"},
    {"\xfa\x40\xfa\x5c", "ⅰ纊", "IBM extension rows"},
    {"\xf0\x40\xf9\xfc", "\xEE\x80\x80\xEE\x9D\x97", "user-defined area as U+E000-U+E757"},
    {"\x81\x60\x81\x7c\x81\x61\x81\x5c", "～－∥―", "the Windows forms of the dashes and lines"},
    {"\x81\x91\x81\x92\x81\xca", "￠￡￢", "full-width cent, pound and not signs"},
    {"", "", "nothing"},
};

TEST(Cp932, ReadsAndWritesTheWindowsTable)
{
    for (const Pair& pair : kPairs) {
        EXPECT_EQ(DecodeCp932(pair.bytes), pair.text) << pair.what;
        EXPECT_EQ(EncodeCp932(pair.text), std::optional<std::string>(pair.bytes)) << pair.what;
    }
}

// A character with several byte forms is written in the one Windows writes: JIS X 0208
// before the NEC row, the NEC row before the IBM rows, the IBM rows before the NEC-selected
// copies of them (ED/EE). All forms read back as the same character.
TEST(Cp932, WritesTheFormWindowsPrefers)
{
    const Pair cases[] = {
        {"\x81\xe0", "≒", "JIS X 0208 over NEC row 13 (87 90)"},
        {"\x81\xca", "￢", "JIS X 0208 over IBM (FA 54) and NEC-selected (EE F9)"},
        {"\x87\x54", "Ⅰ", "NEC row 13 over IBM (FA 4A)"},
        {"\xfa\x40", "ⅰ", "IBM over NEC-selected (EE EF)"},
        {"\xfa\x68", "丨", "IBM kanji over NEC-selected (ED 4C)"},
    };
    for (const Pair& c : cases)
        EXPECT_EQ(EncodeCp932(c.text), std::optional<std::string>(c.bytes)) << c.what;
    EXPECT_EQ(DecodeCp932("\x87\x90\xfa\x54\xee\xf9\xfa\x4a\xee\xef\xed\x4c"), "≒￢￢Ⅰⅰ丨");
}

TEST(Cp932, WritesWhatLinuxInputMethodsTypeAsTheWindowsForm)
{
    const Pair cases[] = {
        {"\x81\x60", "〜", "U+301C wave dash"},  {"\x81\x7c", "−", "U+2212 minus sign"},
        {"\x81\x61", "‖", "U+2016 double line"}, {"\x81\x91", "¢", "U+00A2 cent sign"},
        {"\x81\x92", "£", "U+00A3 pound sign"},  {"\x81\xca", "¬", "U+00AC not sign"},
        {"\x81\x5c", "—", "U+2014 em dash"},
        {"\x83\x7e\x83\x7e\x81\x60", "ミミ〜", "a name typed on Linux"},
    };
    for (const Pair& c : cases)
        EXPECT_EQ(EncodeCp932(c.text), std::optional<std::string>(c.bytes)) << c.what;
    // Reading gives the Windows forms back, as Windows shows them.
    EXPECT_EQ(DecodeCp932("\x83\x7e\x83\x7e\x81\x60"), "ミミ～");
}

TEST(Cp932, RefusesWhatItCannotHold)
{
    const char* refused[] = {
        "😀",          // beyond the Basic Multilingual Plane
        "한",          // Hangul
        "¥",           // best fit only (backslash): writing it would change the text
        "‾",           // best fit only (tilde)
        "a\xff",       // not UTF-8
        "\xC0\xAF",    // overlong
        "\xED\xA0\x80" // a surrogate
    };
    for (const char* text : refused)
        EXPECT_EQ(EncodeCp932(text), std::nullopt) << text;
}

TEST(Cp932, BadBytesShowAsReplacementCharacters)
{
    const Pair cases[] = {
        {"a\xff" "b", "a\xEF\xBF\xBD" "b", "a byte that is no character"},
        {"x\x83", "x\xEF\xBF\xBD", "a lead byte at the end"},
        {"\x85\x40" "A", "\xEF\xBF\xBD@A", "an empty cell with an ASCII trail keeps the trail"},
        {"\x85\x9f" "A", "\xEF\xBF\xBD" "A", "an empty cell with a high trail takes it along"},
        {"\x81\x20", "\xEF\xBF\xBD ", "a trail byte below 0x40"},
        {"\x80\xa0\xfd\xfe\xff", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "single bytes the table leaves empty"},
    };
    for (const Pair& c : cases)
        EXPECT_EQ(DecodeCp932(c.bytes), c.text) << c.what;
}

// A long text (decoded a piece at a time) gives what its parts give, and no piece ends inside
// a character, whatever falls on the pieces' edges.
TEST(Cp932, LongTextsDecodeAsTheirParts)
{
    // Pairs, single bytes, a bad pair and a lone lead byte before ASCII, in an odd length so
    // that the pieces' edges fall everywhere.
    const std::string part = "\x82\xa0\xb1" "a\x85\x40\xf0\x40\x81\x7f\xff\x97\x45";
    std::string text;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        text += part;
        expected += DecodeCp932(part);
    }
    EXPECT_EQ(DecodeCp932(text), expected);
    std::string joined;
    std::size_t pieces = 0;
    pykora::DecodeCp932Pieces(text, [&](std::string_view piece) {
        ++pieces;
        // A piece ends where a character ends: its last lead byte has all its bytes.
        std::size_t last = piece.size();
        while (last > 0 && (static_cast<unsigned char>(piece[last - 1]) & 0xC0) == 0x80)
            --last;
        ASSERT_GT(last, 0u);
        const auto lead = static_cast<unsigned char>(piece[last - 1]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
        EXPECT_EQ(piece.size() - (last - 1), length);
        joined += piece;
    });
    EXPECT_GT(pieces, 1u);
    EXPECT_EQ(joined, expected);
}

} // namespace
