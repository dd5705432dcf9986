#include "Recovery.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

using namespace pykora;

namespace {

std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A local time as the copies are named by it.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

} // namespace

TEST(Recovery, CopiesAreNamedByTimeAndUniqueWithinASecond)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    const std::time_t now = LocalTime(2026, 12, 16, 7, 5, 9);
    const std::filesystem::path first = WriteRecoveryCopy(folder, "a\t12345\r\n", now);
    const std::filesystem::path second = WriteRecoveryCopy(folder, "b\t54321\r\n", now);
    EXPECT_EQ(first, folder / "20261216-070509.txt");
    EXPECT_EQ(second, folder / "20261216-070509_2.txt");
    EXPECT_EQ(ReadBytes(first), "a\t12345\r\n");
    EXPECT_EQ(ReadBytes(second), "b\t54321\r\n");
}

TEST(Recovery, TheTwentyFirstCopyRemovesTheOldest)
{
    TempFolder temp;
    const std::filesystem::path folder = RecoveryFolder(temp.path());
    for (int i = 0; i < kRecoveryCopiesKept; ++i)
        WriteRecoveryCopy(folder, "x\r\n", LocalTime(2026, 1, 1 + i, 12, 0, 0));
    // Files that are no copies of the program's are never touched.
    WriteBytes(folder / "notes.txt", "mine");
    WriteBytes(folder / "20250101-000000.bak", "mine");
    ASSERT_EQ(Names(folder).size(), static_cast<std::size_t>(kRecoveryCopiesKept) + 2);

    WriteRecoveryCopy(folder, "y\r\n", LocalTime(2026, 2, 1, 12, 0, 0));
    const std::vector<std::string> names = Names(folder);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kRecoveryCopiesKept) + 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "20260101-120000.txt"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "20260102-120000.txt"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "20260201-120000.txt"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "notes.txt"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "20250101-000000.bak"), 1);

    // Copies of one second: the later number is the newer.
    WriteRecoveryCopy(folder, "z\r\n", LocalTime(2026, 2, 1, 12, 0, 0));
    const std::vector<std::string> after = Names(folder);
    EXPECT_EQ(std::count(after.begin(), after.end(), "20260102-120000.txt"), 0);
    EXPECT_EQ(std::count(after.begin(), after.end(), "20260201-120000_2.txt"), 1);
}
