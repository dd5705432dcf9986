// SPDX-License-Identifier: GPL-3.0-or-later
// The program's code page 932 tables against the C library's iconv "CP932", byte for byte:
// every single byte, every pair of bytes, and the encoding of every code point. Where the
// two are meant to differ the case is listed below with its reason.
#include "Cp932.h"

#include "../reference/IconvCp932.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

using pykora::DecodeCp932;
using pykora::EncodeCp932;

namespace {

std::string Utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += digits[b >> 4];
        s += digits[b & 15];
        s += ' ';
    }
    return s;
}

std::string Show(const std::optional<std::string>& bytes)
{
    return bytes ? Hex(*bytes) : std::string("(refused)");
}

// Deliberate differences in encoding. Linux input methods type these where Windows types
// the character on the right; iconv maps them only one way (their bytes read back as the
// Windows form), so the old codec refused them and a name typed with such an input method
// could not be kept. They are now written as the bytes of the Windows form.
const std::map<char32_t, char32_t> kInputMethodForms = {
    {U'\u301C', U'\uFF5E'}, // wave dash -> fullwidth tilde
    {U'\u2212', U'\uFF0D'}, // minus sign -> fullwidth hyphen-minus
    {U'\u2016', U'\u2225'}, // double vertical line -> parallel to
    {U'\u00A2', U'\uFFE0'}, // cent sign -> fullwidth cent sign
    {U'\u00A3', U'\uFFE1'}, // pound sign -> fullwidth pound sign
    {U'\u00AC', U'\uFFE2'}, // not sign -> fullwidth not sign
    {U'\u2014', U'\u2015'}, // em dash -> horizontal bar
};

class Cp932AgainstIconv : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(iconv.ok()) << "this C library has no CP932 converter"; }
    iconvref::Codec iconv;
};

TEST_F(Cp932AgainstIconv, EverySingleByteAndEveryPairDecodeTheSame)
{
    int mismatches = 0;
    for (int n = 0; n < 256 + 65536; ++n) {
        std::string bytes;
        if (n < 256) {
            bytes = std::string(1, static_cast<char>(n));
        } else {
            bytes += static_cast<char>((n - 256) >> 8);
            bytes += static_cast<char>((n - 256) & 0xFF);
        }
        const std::string expected = iconv.Decode(bytes);
        const std::string actual = DecodeCp932(bytes);
        if (actual != expected && ++mismatches <= 20)
            ADD_FAILURE() << "bytes " << Hex(bytes) << ": iconv " << Hex(expected) << ", ours " << Hex(actual);
    }
    EXPECT_EQ(mismatches, 0);
}

// Longer runs, where a bad pair sits between good ones and a lead byte ends the text.
TEST_F(Cp932AgainstIconv, MixedTextsDecodeTheSame)
{
    std::mt19937 random(932);
    const unsigned char interesting[] = {0x00, 0x0D, 0x0A, 0x09, 0x40, 0x5C, 0x7E, 0x7F, 0x80, 0x81,
                                         0x82, 0x87, 0x9F, 0xA0, 0xA1, 0xDF, 0xE0, 0xED, 0xEF, 0xF0,
                                         0xF9, 0xFA, 0xFC, 0xFD, 0xFF, 0x3F, 0x9E, 0xFB};
    int mismatches = 0;
    for (int text = 0; text < 20000; ++text) {
        std::string bytes(random() % 24, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 2 ? interesting[random() % sizeof interesting] : random() % 256);
        if (DecodeCp932(bytes) != iconv.Decode(bytes) && ++mismatches <= 20)
            ADD_FAILURE() << "bytes " << Hex(bytes);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Cp932AgainstIconv, EveryCodePointEncodesTheSameSaveTheInputMethodForms)
{
    int mismatches = 0;
    int held = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::string text = Utf8(c);
        const std::optional<std::string> expected = iconv.Encode(text);
        const std::optional<std::string> actual = EncodeCp932(text);
        if (actual)
            ++held;
        if (const auto form = kInputMethodForms.find(c); form != kInputMethodForms.end()) {
            EXPECT_FALSE(expected.has_value()) << "iconv now holds U+" << std::hex << std::uint32_t(c);
            const std::optional<std::string> windows = iconv.Encode(Utf8(form->second));
            ASSERT_TRUE(windows.has_value());
            EXPECT_EQ(Show(actual), Show(windows)) << "U+" << std::hex << std::uint32_t(c);
            continue;
        }
        if (actual != expected && ++mismatches <= 20)
            ADD_FAILURE() << "U+" << std::hex << std::uint32_t(c) << ": iconv " << Show(expected) << ", ours "
                          << Show(actual);
    }
    EXPECT_EQ(mismatches, 0);
    // JIS X 0208, the NEC and IBM rows, the user-defined area, ASCII and the half-width kana.
    EXPECT_GT(held, 7000);
}

TEST_F(Cp932AgainstIconv, MalformedUtf8IsRefusedByBoth)
{
    const char* cases[] = {
        "\x80",             // a continuation byte alone
        "\xC0\xAF",         // overlong '/'
        "\xE0\x80\xAF",     // overlong '/' in three bytes
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xE3\x81",         // cut short
        "a\xE3\x81\x82\xFF", // good text, then a byte UTF-8 never uses
        "\xF8\x88\x80\x80\x80",
    };
    for (const char* text : cases) {
        EXPECT_EQ(Show(iconv.Encode(text)), "(refused)") << Hex(text);
        EXPECT_EQ(Show(EncodeCp932(text)), "(refused)") << Hex(text);
    }
}

} // namespace
