// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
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

// Whether the file holds a NUL byte in its first block (a program, a picture): text files of
// ours never do. False when it cannot be read.
bool LooksBinary(const std::filesystem::path& path);

// Reads a whole file as bytes. Throws FileOpenError when it exists but cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Reads a file and splits it with SplitLines. Throws FileOpenError.
std::vector<std::string> ReadTextLines(const std::filesystem::path& path);

// Receives a file's lines piece by piece, so that a reader keeps only what it wants of each
// line and memory follows what is kept, never the file's size.
class LineSink {
public:
    virtual ~LineSink() = default;
    // More bytes of the current line (never a line break, never empty).
    virtual void Piece(std::string_view bytes) = 0;
    // The current line has ended; false stops the reading.
    virtual bool EndLine() = 0;
    // Asked before each block of the file is read: true stops the reading there, so that a
    // reader can be called off even in a file of one endless line.
    virtual bool Stopped() const { return false; }
};

// Reads the file in small blocks and hands its lines to sink, cut exactly as SplitLines cuts
// them. Throws FileOpenError when the file cannot be opened or read.
void ReadLines(const std::filesystem::path& path, LineSink& sink);

// The steps of a save that a test may make fail (SaveOptions::fault).
enum class SaveStep {
    CreateTemporary, // making the temporary file beside the target
    Reserve,         // reserving the room for a rewrite in place
    Rewrite,         // rewriting in place, after the new bytes are written
};

// How WriteFileBytes goes about a save; the defaults are what the program wants.
struct SaveOptions {
    // Where a file rewritten in place first keeps a copy of its old bytes. Unset: the
    // recovery folder of the user's data folder. Empty: nowhere, so nothing is rewritten in
    // place.
    std::optional<std::filesystem::path> recoveryFolder = std::nullopt;
    // For tests: the system error (errno, or GetLastError() on Windows) a step fails with
    // instead of running; 0 runs it.
    std::function<int(SaveStep)> fault = nullptr;
    // A file that does not exist yet is made readable by the user alone (0600 on Unix) from
    // its first byte, whatever the umask: for what the program keeps of the player's rosters.
    bool privateNewFile = false;
};

// Writes the bytes as the whole new contents of the file, the one way every file of the
// program is written:
// - through a hidden temporary file beside the target, flushed to the disk and renamed over
//   it, so a failed or killed write leaves the old file or the new one, never a torn one;
//   leftovers of an earlier killed save of the same file are removed;
// - a symbolic link is followed: its target is written, the link stays;
// - the old file's permission bits and, where the process may, its owner and group stay;
// - what is not a regular file (a folder, a FIFO, a device, a socket) is never replaced, nor
//   a file the user may not write;
// - only when the folder refuses a new file for want of permission (a read-only folder, a
//   sticky one) is the file rewritten in place: the room for the new bytes is reserved and a
//   copy of the old bytes is written to the recovery folder first, and the save is refused
//   when no such copy can be kept. A full disk, a quota, a device error or too many open
//   files fail the save instead.
// Throws FileCreateError naming path, with the reason and any recovery copy on lines of
// their own; the file is as it was then.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes,
                    const SaveOptions& options = {});

// The hidden temporary name WriteFileBytes uses beside target, with tag as its varying part.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, std::string_view tag);

// True when name is one of the temporary names WriteFileBytes makes beside target.
bool IsTemporaryNameFor(const std::filesystem::path& target, const std::filesystem::path& name);

// Writes every line followed by CR LF (the last one too); no lines give a file of zero bytes.
void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace pykora
