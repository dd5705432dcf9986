#include "TextFile.h"

#include "Errors.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>

namespace pykora {

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

bool IsExistingFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

namespace {

std::FILE* OpenForReading(const std::filesystem::path& path)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenForReading(path), &std::fclose);
    if (!file)
        throw FileOpenError(path);
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, got);
        if (got < sizeof buffer)
            break;
    }
    // A read error of the device is an open error for the user: the file cannot be read.
    if (std::ferror(file.get()))
        throw FileOpenError(path);
    return bytes;
}

std::vector<std::string> ReadTextLines(const std::filesystem::path& path)
{
    return SplitLines(ReadFileBytes(path));
}

namespace {

std::filesystem::path TemporaryBeside(const std::filesystem::path& target)
{
    static std::mt19937_64 names{std::random_device{}()};
    std::filesystem::path temp = target;
    temp += ".tmp" + std::to_string(names() % 1000000000ULL);
    return temp;
}

}  // namespace

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec))
        throw FileCreateError(path);

    const std::filesystem::path temp = TemporaryBeside(path);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw FileCreateError(path);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            throw FileCreateError(path);
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw FileCreateError(path);
    }
}

void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    std::string bytes;
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    WriteFileBytes(path, bytes);
}

}  // namespace pykora
