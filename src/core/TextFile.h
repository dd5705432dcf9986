#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pykora {

// Splits raw text into lines the way the roster and list files are read: CR LF, a lone CR
// and a lone LF each end a line, a final line break adds no empty line, and a NUL byte
// ends the text. Bytes are kept as they are.
std::vector<std::string> SplitLines(std::string_view text);

// Calls visit with each line of text as SplitLines cuts them, without copying, until visit
// returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit&& visit)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            visit(text.substr(start));
            return;
        }
        if (!visit(text.substr(start, end - start)))
            return;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
}

// True when a regular file (not a folder) exists at the path.
bool IsExistingFile(const std::filesystem::path& path);

// Reads a whole file as bytes. Throws FileOpenError when it exists but cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Reads a file and splits it with SplitLines. Throws FileOpenError.
std::vector<std::string> ReadTextLines(const std::filesystem::path& path);

// Writes the bytes through a temporary file beside the target that is renamed over it, so a
// failed write leaves the old file whole. Throws FileCreateError.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Writes every line followed by CR LF (the last one too); no lines give a file of zero bytes.
void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace pykora
