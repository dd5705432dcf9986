#include "Recovery.h"

#include "TextFile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace pykora {

namespace {

constexpr std::size_t kStampLength = 15; // YYYYMMDD-HHMMSS

std::string Stamp(std::time_t now)
{
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The order of a copy's name: its stamp, then its number within that second (the first is 1);
// nothing for a file that is no recovery copy, which is never touched.
std::optional<std::pair<std::string, long>> CopyOrder(const std::string& name)
{
    if (name.size() < kStampLength + 4 || name.compare(name.size() - 4, 4, ".txt") != 0)
        return std::nullopt;
    const std::string stamp = name.substr(0, kStampLength);
    if (stamp[8] != '-' || !AllDigits(stamp.substr(0, 8)) || !AllDigits(stamp.substr(9)))
        return std::nullopt;
    const std::string rest = name.substr(kStampLength, name.size() - 4 - kStampLength);
    if (rest.empty())
        return std::make_pair(stamp, 1L);
    if (rest[0] != '_' || !AllDigits(rest.substr(1)) || rest.size() > 10)
        return std::nullopt;
    return std::make_pair(stamp, std::stol(rest.substr(1)));
}

void KeepNewest(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::pair<std::string, long>, std::filesystem::path>> copies;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        if (auto order = CopyOrder(entry.path().filename().string()))
            copies.emplace_back(std::move(*order), entry.path());
    }
    if (copies.size() <= static_cast<std::size_t>(kRecoveryCopiesKept))
        return;
    std::sort(copies.begin(), copies.end());
    const std::size_t surplus = copies.size() - static_cast<std::size_t>(kRecoveryCopiesKept);
    for (std::size_t i = 0; i < surplus; ++i)
        std::filesystem::remove(copies[i].second, ec);
}

} // namespace

std::filesystem::path RecoveryFolder(const std::filesystem::path& dataFolder)
{
    return dataFolder / "recovery";
}

std::filesystem::path WriteRecoveryCopy(const std::filesystem::path& folder, std::string_view bytes,
                                        std::time_t now)
{
    std::error_code ec;
    // A failure here shows up as the write's own error.
    std::filesystem::create_directories(folder, ec);
    const std::string stamp = Stamp(now);
    std::filesystem::path path = folder / (stamp + ".txt");
    for (long n = 2; std::filesystem::exists(path, ec) || std::filesystem::is_symlink(path, ec); ++n)
        path = folder / (stamp + "_" + std::to_string(n) + ".txt");
    WriteFileBytes(path, bytes);
    KeepNewest(folder);
    return path;
}

} // namespace pykora
