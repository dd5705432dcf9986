// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"
#include "Exclusions.h"
#include "TestFiles.h"

#include <gtest/gtest.h>


using pykora::ParseExclusionLine;

TEST(Exclusions, LineParse)
{
    struct Case {
        std::string line;
        std::optional<std::string> entry;
    };
    const Case cases[] = {
        {"37564(\x8a\x46\x8e\x45\x82\xb5)", "37564"},
        {"1017(x)", "1017"},
        {"800", "800"},
        {"12345", "12345"},
        {"01234", "01234"},
        {"123456", std::nullopt},
        {"12(comment)", std::nullopt},
        {" 800", std::nullopt},
        {"\x82\x4f\x82\x50\x82\x51", std::nullopt},  // full-width digits
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseExclusionLine(c.line), c.entry) << c.line;
}

TEST(Exclusions, FileWithoutLinesAppliesNothing)
{
    TempFolder folder;
    const auto path = pykora::ExclusionFilePath(folder.path());
    EXPECT_EQ(path.filename(), "eliminate.txt");
    EXPECT_FALSE(pykora::ReadExclusionFile(path).has_value());
    WriteBytes(path, "");
    EXPECT_FALSE(pykora::ReadExclusionFile(path).has_value());
    WriteBytes(path, "\r\n");
    const auto lines = pykora::ReadExclusionFile(path);
    ASSERT_TRUE(lines.has_value());
    EXPECT_TRUE(pykora::ParseExclusionLines(*lines).entries.empty());
}

// A stop never called reads the list whole; one called before gives no list at all.
TEST(Exclusions, ReadingCalledOffGivesNothing)
{
    TempFolder folder;
    const auto path = pykora::ExclusionFilePath(folder.path());
    WriteBytes(path, "123\r\n4567(x)\r\n");
    pykora::WorkStop stop;
    const auto lines = pykora::ReadExclusionFile(path, &stop);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (std::vector<std::string>{"123", "4567(x)"}));
    stop.Request();
    EXPECT_FALSE(pykora::ReadExclusionFile(path, &stop).has_value());
}

// Each block of the file is one step, and a stop called during a block ends the reading
// before the next: a long list is called off wherever it is.
TEST(Exclusions, ReadingStopsWithinTheBlockItWasCalledOffIn)
{
    TempFolder folder;
    const auto path = pykora::ExclusionFilePath(folder.path());
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "123\n";
    WriteBytes(path, bytes);

    int whole = 0;
    {
        pykora::WorkStop stop;
        stop.onStep = [&](const pykora::WorkStop&) { ++whole; };
        const auto list = pykora::ReadExclusionList(path, true, &stop);
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->lines, 200000u);
    }
    // 800,000 bytes are more than a few blocks of any reasonable size.
    ASSERT_GT(whole, 4);

    for (const int at : {1, whole / 2, whole - 1}) {
        pykora::WorkStop stop;
        int steps = 0;
        stop.onStep = [&](const pykora::WorkStop&) {
            if (++steps == at)
                stop.Request();
        };
        EXPECT_FALSE(pykora::ReadExclusionList(path, true, &stop).has_value()) << at;
        EXPECT_EQ(steps, at) << "blocks read after the stop";
    }
}

// The list keeps the valid lines as a save writes them (CR LF each, whatever ended them in
// the file), or, when only the entries are wanted, nothing of the lines; the entries in force
// are the same either way.
TEST(Exclusions, ListKeepsWhatIsAskedFor)
{
    TempFolder folder;
    const auto path = pykora::ExclusionFilePath(folder.path());
    const std::string longComment(100000, '\xff');
    WriteBytes(path, "12(x)\r\n37564(\x8a\x46)\n 800\r" + std::string("01234") + longComment + "\r\n123456\r\n800");
    for (const bool keepText : {true, false}) {
        const auto list = pykora::ReadExclusionList(path, keepText);
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->lines, 3u);
        EXPECT_EQ(list->text, keepText ? "37564(\x8a\x46)\r\n01234" + longComment + "\r\n800\r\n" : "");
        for (const char* number : {"37564", "01234", "12800"})
            EXPECT_TRUE(list->inForce.IsExcludedNumber(number)) << number;
        for (const char* number : {"12312", "23456", "00012"})
            EXPECT_FALSE(list->inForce.IsExcludedNumber(number)) << number;
    }
}

// What a file that puts no entry of its own in force is told as; one valid line is enough,
// also in a file that is binary past it.
TEST(Exclusions, FaultOfAFileWithoutEntries)
{
    using pykora::ExclusionFault;
    struct Case {
        const char* what;
        std::string bytes;
        ExclusionFault fault;
        const char* notice; // a part of the window's note
    };
    const Case cases[] = {
        {"zero bytes", "", ExclusionFault::Empty, "は空のファイルです。初期の除外番号6件を使います"},
        {"words", "hello\r\nworld\r\n", ExclusionFault::NoEntry, "には3〜5桁の数字で始まる行がありません。"},
        {"empty lines", "\r\n\r\n", ExclusionFault::NoEntry, "除外する番号はありません"},
        {"a program", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n12345\n", 17), ExclusionFault::Binary,
         "はテキストではなく、バイナリデータのファイルです。"},
        {"a NUL after a valid line", std::string("800\r\n\0\0", 7), ExclusionFault::None, ""},
        {"one valid line among words", "hello\r\n1017(x)\r\n", ExclusionFault::None, ""},
    };
    TempFolder folder;
    const auto path = pykora::ExclusionFilePath(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.bytes);
        const ExclusionFault fault = pykora::ExclusionFaultOf(path, pykora::ReadExclusionList(path, false));
        EXPECT_EQ(fault, c.fault);
        const std::string notice = pykora::ExclusionFaultNotice(path, fault);
        if (c.fault == ExclusionFault::None) {
            EXPECT_EQ(notice, "");
        } else {
            EXPECT_EQ(notice.rfind("除外リスト " + pykora::PathText(path) + " ", 0), 0u) << notice;
            EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
        }
    }
}
