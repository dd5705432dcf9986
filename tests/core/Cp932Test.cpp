#include "Cp932.h"

#include <gtest/gtest.h>

using pykora::DecodeCp932;
using pykora::EncodeCp932;

TEST(Cp932, DecodesIncludingNecAndIbmRows)
{
    EXPECT_EQ(DecodeCp932("\x83\x4c\x83\x83\x83\x89\x96\xbc"), "キャラ名");
    EXPECT_EQ(DecodeCp932("\x87\x40"), "①") << "NEC special row";
    EXPECT_EQ(DecodeCp932("\xfa\x40"), "ⅰ") << "IBM extension row";
    EXPECT_EQ(DecodeCp932("abc 123"), "abc 123");
}

TEST(Cp932, BadBytesShowAsReplacementCharacters)
{
    EXPECT_EQ(DecodeCp932("a\xff" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(DecodeCp932("x\x83"), "x\xEF\xBF\xBD") << "a lead byte at the end";
}

TEST(Cp932, EncodesOrRefuses)
{
    EXPECT_EQ(EncodeCp932("キャラ名"), std::optional<std::string>("\x83\x4c\x83\x83\x83\x89\x96\xbc"));
    EXPECT_EQ(EncodeCp932("①"), std::optional<std::string>("\x87\x40"));
    EXPECT_EQ(EncodeCp932(""), std::optional<std::string>(""));
    EXPECT_FALSE(EncodeCp932("😀").has_value()) << "no CP932 form";
    EXPECT_FALSE(EncodeCp932("한").has_value());
    // A best-fit mapping would turn these into other characters; they are refused instead.
    for (const char* lossy : {"¥", "‾", "Â¦"}) {
        const auto encoded = EncodeCp932(lossy);
        if (encoded) {
            EXPECT_EQ(DecodeCp932(*encoded), lossy);
        }
    }
}
