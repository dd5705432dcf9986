// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFile.h"

#include "Errors.h"
#include "Locations.h"
#include "Messages.h"
#include "Recovery.h"
#include "SaveFilePlatform.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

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

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FileHandle OpenForReading(const std::filesystem::path& path)
{
#ifdef _WIN32
    return FileHandle(_wfopen(path.c_str(), L"rb"), &std::fclose);
#else
    return FileHandle(std::fopen(path.c_str(), "rb"), &std::fclose);
#endif
}

constexpr std::size_t kReadBlock = 1 << 16;

}  // namespace

bool LooksBinary(const std::filesystem::path& path)
{
    const FileHandle file = OpenForReading(path);
    if (!file)
        return false;
    std::array<char, 4096> block;
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    return std::find(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got), '\0') !=
           block.begin() + static_cast<std::ptrdiff_t>(got);
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    const FileHandle file = OpenForReading(path);
    if (!file)
        throw FileOpenError(path);
    std::string bytes;
    std::array<char, kReadBlock> buffer;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        bytes.append(buffer.data(), got);
        if (got < buffer.size())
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

void ReadLines(const std::filesystem::path& path, LineSink& sink)
{
    const FileHandle file = OpenForReading(path);
    if (!file)
        throw FileOpenError(path);
    std::array<char, kReadBlock> buffer;
    bool lineOpen = false; // bytes of a line that has not ended yet were handed on
    bool afterCr = false;  // the last byte was a CR, so an LF right after it ends nothing
    for (;;) {
        if (sink.Stopped())
            return;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        const bool last = got < buffer.size();
        if (last && std::ferror(file.get()))
            throw FileOpenError(path);
        const char* p = buffer.data();
        const char* const end = p + got;
        while (p < end) {
            if (afterCr && *p == '\n') {
                ++p;
                afterCr = false;
                continue;
            }
            afterCr = false;
            // Up to the next CR, LF or NUL; every other byte is part of the line.
            const char* stop =
                std::find_if(p, end, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
            if (stop > p) {
                sink.Piece(std::string_view(p, static_cast<std::size_t>(stop - p)));
                lineOpen = true;
            }
            if (stop == end)
                break;
            // A NUL ends the text, as the whole-file reading does.
            if (*stop == '\0') {
                if (lineOpen)
                    sink.EndLine();
                return;
            }
            afterCr = *stop == '\r';
            lineOpen = false;
            if (!sink.EndLine())
                return;
            p = stop + 1;
        }
        if (last)
            break;
    }
    if (lineOpen)
        sink.EndLine();
}

// ---------------------------------------------------------------------------------------
// Writing. The steps are the same everywhere; what a platform offers for each (owner,
// permission bits, reserving room, locks) sits in SaveFile_posix.cpp and SaveFile_windows.cpp.

namespace {

constexpr std::string_view kTempMark = ".pykora-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::size_t kTagLength = 8;
// Room for the mark and the tag within the usual 255-byte limit of a file name.
constexpr std::size_t kLongestNamePart = 200;

// The name of target as bytes, cut to kLongestNamePart without splitting a UTF-8 sequence.
std::string NamePart(const std::filesystem::path& target)
{
    const std::u8string u8 = target.filename().u8string();
    std::string name(u8.begin(), u8.end());
    if (name.size() > kLongestNamePart) {
        std::size_t cut = kLongestNamePart;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

std::filesystem::path FromBytes(const std::string& bytes)
{
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

// A failed save's problem that is no error of the system's.
CreateProblem Because(CreateFailure failure, std::filesystem::path recoveryFolder = {})
{
    CreateProblem problem;
    problem.failure = failure;
    problem.recoveryFolder = std::move(recoveryFolder);
    return problem;
}

// Follows symbolic links from path to the file they name, which need not exist yet (a save
// through a dangling link creates its target). Throws FileCreateError for a loop.
std::filesystem::path FollowLinks(const std::filesystem::path& requested)
{
    std::filesystem::path path = requested;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
            return path;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec)
            throw FileCreateError(requested, save::ProblemOf(ec.value(), CreateFailure::System));
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw FileCreateError(requested, Because(CreateFailure::LinkLoop));
}

} // namespace

std::string save::RandomTag()
{
    static std::mt19937_64 source{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string tag;
    std::uint64_t bits = source();
    for (std::size_t i = 0; i < kTagLength; ++i, bits >>= 4)
        tag += kDigits[bits & 15];
    return tag;
}

namespace {

// The line that tells the user why, for the errors a user can do something about.
std::string ReasonOf(int error)
{
    switch (save::KindOf(error)) {
    case save::ErrorKind::NoSpace:
        return std::string(messages::kNoSpace);
    case save::ErrorKind::Quota:
        return std::string(messages::kQuota);
    case save::ErrorKind::ReadOnly:
        return std::string(messages::kReadOnlyDisk);
    case save::ErrorKind::Device:
        return std::string(messages::kDeviceError);
    case save::ErrorKind::TooManyFiles:
        return std::string(messages::kTooManyFiles);
    default:
        return {};
    }
}

std::string Lines(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return first + second;
    return first + "\n" + second;
}

// The error a step pretends to fail with, for tests; 0 runs it.
int Injected(const SaveOptions& options, SaveStep step)
{
    return options.fault ? options.fault(step) : 0;
}

// Set while a recovery copy is written, so that writing it never turns into another
// rewrite in place (which would want a copy of its own).
thread_local bool writingRecoveryCopy = false;

std::filesystem::path RecoveryFolderFor(const SaveOptions& options)
{
    if (options.recoveryFolder)
        return *options.recoveryFolder;
    const std::filesystem::path data = UserDataFolder();
    return data.empty() ? std::filesystem::path() : RecoveryFolder(data);
}

// Writes the old bytes to a new recovery copy and returns its path; refuses the save when
// none can be kept.
std::filesystem::path KeepOldBytes(const std::string& old, const SaveOptions& options,
                                   const std::filesystem::path& requested)
{
    const std::filesystem::path folder = RecoveryFolderFor(options);
    if (folder.empty())
        throw FileCreateError(requested, messages::NoRecoveryCopy({}), Because(CreateFailure::NoRecoveryCopy));
    writingRecoveryCopy = true;
    try {
        std::filesystem::path copy =
            WriteRecoveryCopy(folder, old, std::time(nullptr), {}, RecoveryCopyKind::BeforeSave);
        writingRecoveryCopy = false;
        return copy;
    } catch (const std::exception&) {
        writingRecoveryCopy = false;
        throw FileCreateError(requested, messages::NoRecoveryCopy(PathText(folder)),
                              Because(CreateFailure::NoRecoveryCopy, folder));
    }
}

// Rewrites the existing file in place: the last resort when the folder takes no new file.
// Nothing changes until the room for the new bytes is reserved and the old bytes are safe
// in a recovery copy, so a full disk fails first and a kill midway loses nothing.
void WriteInPlace(const save::Target& target, std::string_view bytes, const SaveOptions& options,
                  const std::filesystem::path& requested)
{
    save::InPlaceFile file(target.path);
    std::string old;
    if (!file.IsOpen() || !file.ReadAll(old))
        throw FileCreateError(requested, ReasonOf(file.Error()),
                              save::ProblemOf(file.Error(), CreateFailure::ReadOnlyFile));

    const auto reservation = file.Reserve(bytes.size(), Injected(options, SaveStep::Reserve));
    if (reservation == save::InPlaceFile::Reservation::Failed)
        throw FileCreateError(requested, ReasonOf(file.Error()),
                              save::ProblemOf(file.Error(), CreateFailure::ReadOnlyFile));

    const std::filesystem::path copy = KeepOldBytes(old, options, requested);
    const std::string copyText = PathText(copy);
    // A failure once the copy is kept names the copy, and whether the file is whole.
    const auto keptProblem = [&copy](int error, bool restored) {
        CreateProblem problem = save::ProblemOf(error, CreateFailure::ReadOnlyFile);
        problem.recoveryCopy = copy;
        problem.fileRestored = restored;
        return problem;
    };
    if (reservation == save::InPlaceFile::Reservation::Unsupported && !file.Grow(bytes.size()))
        throw FileCreateError(requested, Lines(ReasonOf(file.Error()), messages::OldContentsKept(copyText, true)),
                              keptProblem(file.Error(), true));

    int error = 0;
    if (file.Rewrite(bytes) && !(error = Injected(options, SaveStep::Rewrite))) {
        // The file is whole again: its old bytes are a copy like any other now.
        ReleaseBeforeSaveCopy(copy);
        return;
    }
    if (!error)
        error = file.Error();
    // The old bytes go back where they were; they fit, since they were there.
    const bool restored = file.Rewrite(old);
    throw FileCreateError(requested, Lines(ReasonOf(error), messages::OldContentsKept(copyText, restored)),
                          keptProblem(error, restored));
}

} // namespace

std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, std::string_view tag)
{
    std::string name = ".";
    name += NamePart(target);
    name += kTempMark;
    name += tag;
    name += kTempEnd;
    return target.parent_path() / FromBytes(name);
}

bool IsTemporaryNameFor(const std::filesystem::path& target, const std::filesystem::path& name)
{
    const std::u8string u8 = name.filename().u8string();
    const std::string_view text(reinterpret_cast<const char*>(u8.data()), u8.size());
    std::string prefix = ".";
    prefix += NamePart(target);
    prefix += kTempMark;
    if (text.size() != prefix.size() + kTagLength + kTempEnd.size() || !text.starts_with(prefix) ||
        !text.ends_with(kTempEnd))
        return false;
    const std::string_view tag = text.substr(prefix.size(), kTagLength);
    return std::all_of(tag.begin(), tag.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes, const SaveOptions& options)
{
    if (path.empty())
        throw FileCreateError(path, Because(CreateFailure::NoName));
    save::Target target;
    target.path = FollowLinks(path);
    target.folder = target.path.parent_path();
    if (target.folder.empty())
        target.folder = ".";
    CreateProblem refusal;
    if (!save::InspectTarget(target, refusal))
        throw FileCreateError(path, refusal);

    save::RemoveLeftovers(target);
    const save::Replacement replaced = save::ReplaceThroughTemporary(target, bytes, options);
    if (replaced.outcome == save::Replacement::Done)
        return;
    // Only a folder that refuses new files for want of permission may still hold a file the
    // user may write. A full disk, a quota or a device error would hit the rewrite in place
    // just the same, and a read-only disk refuses it anyway: those fail with the file as it was.
    const bool inPlace = replaced.outcome == save::Replacement::Refused && target.exists &&
                         save::KindOf(replaced.error) == save::ErrorKind::Permission && !writingRecoveryCopy;
    if (!inPlace)
        throw FileCreateError(path, ReasonOf(replaced.error),
                              save::ProblemOf(replaced.error, CreateFailure::FolderRefused));
    WriteInPlace(target, bytes, options, path);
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
