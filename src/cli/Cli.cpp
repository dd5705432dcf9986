// SPDX-License-Identifier: GPL-3.0-or-later
// pykora-cli: the work of the main window's buttons for scripts, on the core alone.
#include "Cli.h"

#include "Cp932.h"
#include "Errors.h"
#include "Exclusions.h"
#include "Filters.h"
#include "Generation.h"
#include "Locations.h"
#include "Messages.h"
#include "Prize.h"
#include "RandomSource.h"
#include "Roster.h"
#include "Stats.h"
#include "TextFile.h"
#include "Version.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace pykora::cli {

namespace {

// Text as a terminal may show it: control characters (C0 but tab and line feed, DEL, and
// the C1 range) become U+FFFD, so a name or a path cannot send escape sequences.
std::string TerminalText(std::string_view text)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            safe += kReplacement;
            continue;
        }
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                safe += kReplacement;
                ++i;
                continue;
            }
        }
        safe += text[i];
    }
    return safe;
}

// What a command line may hold. Options that take a value accept "--name VALUE" and
// "--name=VALUE".
enum class Command { Generate, Check, NearPin, Draw, Stats };

constexpr unsigned Bit(Command command)
{
    return 1u << static_cast<unsigned>(command);
}

struct OptionSpec {
    std::string_view name;
    bool takesValue;
    unsigned commands; // Bit() of each command that takes it
};

// The generation options, named after the window's check boxes they stand for.
struct FlagOption {
    std::string_view name;
    bool GenerationOptions::*field;
};

constexpr FlagOption kGenerationFlags[] = {
    {"--aim4", &GenerationOptions::spreadTwoDigitEndings},
    {"--aim3", &GenerationOptions::spreadThreeDigitEndings},
    {"--hit5", &GenerationOptions::sureFifthPrize},
    {"--statues", &GenerationOptions::statueGroups},
    {"--no-triple-run", &GenerationOptions::noTripleRuns},
    {"--no-double-run", &GenerationOptions::noDoubleRuns},
    {"--no-triple-digit", &GenerationOptions::noTripleDigits},
    {"--min-four-kinds", &GenerationOptions::noFewDigitKinds},
    {"--no-four-step", &GenerationOptions::noFourSteps},
    {"--no-leading-zero", &GenerationOptions::noLeadingZero},
    {"--no-leading-zero-run", &GenerationOptions::noLeadingZeroRun},
    {"--exclude-listed", &GenerationOptions::noExcludedNumbers},
};

const std::vector<OptionSpec>& OptionSpecs()
{
    const unsigned generate = Bit(Command::Generate);
    const unsigned check = Bit(Command::Check);
    const unsigned nearPin = Bit(Command::NearPin);
    const unsigned draw = Bit(Command::Draw);
    static const std::vector<OptionSpec> specs = [&] {
        std::vector<OptionSpec> all = {
            {"-o", true, generate | check},      {"--seed", true, generate | draw},
            {"--tick", true, generate},          {"--exclusions", true, generate},
            {"--allow-dupes", false, generate},  {"--first", true, check | nearPin},
            {"--second", true, check | nearPin}, {"--third", true, check},
            {"--fourth", true, check},           {"--fifth", true, check},
            {"--codes", false, check | nearPin},
        };
        for (const FlagOption& flag : kGenerationFlags)
            all.push_back({flag.name, false, generate});
        return all;
    }();
    return specs;
}

// A fault of the command line: exit code 2 with the message in both languages, each line
// of which is shown after the program's name.
struct UsageError {
    std::string english;
    std::string japanese;
    bool showHint = true; // point to --help
};

// Why a file could not be used, in both languages; empty when nothing more is known.
struct Reason {
    std::string english;
    std::string japanese;
};

// A file that cannot be read or written, or is no roster: exit code 1, with the message in
// both languages, each line of which is shown after the program's name: the file, then why.
struct FileProblem {
    std::string english;
    std::string japanese;
};

// A file's message in both languages, the reason (if known) on a line of its own.
FileProblem ProblemWithReason(const std::string& english, const std::string& japanese, const Reason& reason)
{
    FileProblem problem{english, japanese};
    if (!reason.english.empty())
        problem.english += "\n" + reason.english;
    if (!reason.japanese.empty())
        problem.japanese += "\n" + reason.japanese;
    return problem;
}

std::string Quoted(std::string_view text)
{
    // Appended rather than added: GCC 12 warns of a false overlap in "'" + std::string.
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted += text;
    quoted += '\'';
    return quoted;
}

struct Arguments {
    Command command = Command::Draw;
    std::vector<std::string> positionals;
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;

    bool Has(std::string_view name) const { return flags.contains(name); }
    std::optional<std::string> Value(std::string_view name) const
    {
        const auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
};

std::optional<Command> CommandNamed(std::string_view name)
{
    if (name == "generate")
        return Command::Generate;
    if (name == "check")
        return Command::Check;
    if (name == "nearpin")
        return Command::NearPin;
    if (name == "draw")
        return Command::Draw;
    if (name == "stats")
        return Command::Stats;
    return std::nullopt;
}

std::string_view CommandName(Command command)
{
    switch (command) {
    case Command::Generate:
        return "generate";
    case Command::Check:
        return "check";
    case Command::NearPin:
        return "nearpin";
    case Command::Draw:
        return "draw";
    case Command::Stats:
        return "stats";
    }
    return "";
}

Arguments Parse(Command command, const std::vector<std::string>& args)
{
    Arguments parsed;
    parsed.command = command;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg.front() != '-') {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto& known = OptionSpecs();
        const auto option =
            std::find_if(known.begin(), known.end(), [&](const OptionSpec& s) { return s.name == name; });
        if (option == known.end())
            throw UsageError{"unknown option " + Quoted(name), "不明なオプション " + Quoted(name) + " です"};
        if ((option->commands & Bit(command)) == 0) {
            const std::string commandName(CommandName(command));
            throw UsageError{Quoted(name) + " is not an option of " + commandName,
                             Quoted(name) + " は " + commandName + " のオプションではありません"};
        }
        if (!option->takesValue) {
            if (equals != std::string::npos)
                throw UsageError{Quoted(name) + " takes no value", Quoted(name) + " は値をとりません"};
            parsed.flags.insert(name);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size())
                throw UsageError{Quoted(name) + " needs a value", Quoted(name) + " には値が必要です"};
            value = args[++i];
        }
        if (!parsed.values.emplace(name, value).second)
            throw UsageError{Quoted(name) + " is given twice", Quoted(name) + " が2回指定されています"};
    }
    return parsed;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> SmallNumber(std::string_view text)
{
    if (!AllDigits(text))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The seed of --seed, or the clock as the window seeds itself at start.
std::uint32_t SeedOf(const Arguments& args)
{
    const std::optional<std::string> text = args.Value("--seed");
    if (!text)
        return ClockSeed();
    const std::optional<std::uint64_t> value = SmallNumber(*text);
    if (!value || *value > UINT32_MAX)
        throw UsageError{"--seed takes a whole number from 0 to 4294967295, not " + Quoted(*text),
                         "--seed には 0 から 4294967295 までの整数を指定してください（" + Quoted(*text) +
                             " は使えません）"};
    return static_cast<std::uint32_t>(*value);
}

std::string OnlyPositional(const Arguments& args)
{
    if (args.positionals.empty()) {
        const std::string commandName(CommandName(args.command));
        throw UsageError{commandName + " needs a ROSTER file", commandName + " には名簿ファイル（ROSTER）が必要です"};
    }
    if (args.positionals.size() > 1)
        throw UsageError{"unexpected argument " + Quoted(args.positionals[1]),
                         "余分な引数 " + Quoted(args.positionals[1]) + " があります"};
    return args.positionals.front();
}

// The 1-based row numbers of --tick, checked against the roster's length.
std::vector<std::size_t> TickedRows(const std::string& text, std::size_t rowCount)
{
    std::vector<std::size_t> rows;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::optional<std::uint64_t> row = SmallNumber(item);
        if (!row || *row < 1 || *row > rowCount)
            throw UsageError{"--tick: " + Quoted(item) + " is no row of the roster (1 to " +
                                 std::to_string(rowCount) + ")",
                             "--tick: " + Quoted(item) + " は名簿の行番号（1〜" + std::to_string(rowCount) +
                                 "）ではありません"};
        rows.push_back(static_cast<std::size_t>(*row - 1));
        if (comma == std::string::npos)
            return rows;
        start = comma + 1;
    }
}

// A path given on the command line. Arguments are UTF-8 on every system (main turns
// Windows's wide command line into UTF-8), never the ANSI code page.
std::filesystem::path PathArg(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The system's reason for an error number, in words of our own where the user can act on it.
Reason SystemReason(int error)
{
    switch (error) {
    case ENOENT:
        return {"no such file or folder", "ファイルまたはフォルダがありません"};
    case EACCES:
    case EPERM:
        return {"permission denied", "アクセスする権限がありません"};
    case EISDIR:
        return {"it is a folder, not a file", "ファイルではなくフォルダです"};
    case ENOTDIR:
        return {"a part of the path is not a folder", "パスの途中にフォルダではないものがあります"};
    case ENOSPC:
        return {"no space left on the disk", std::string(messages::kNoSpace)};
#if defined(EDQUOT)
    case EDQUOT:
        return {"the disk quota is used up", std::string(messages::kQuota)};
#endif
    case EROFS:
        return {"the disk is read-only", std::string(messages::kReadOnlyDisk)};
    case EIO:
        return {"the disk reported an input/output error", std::string(messages::kDeviceError)};
    case ENAMETOOLONG:
        return {"the name is too long", "名前が長すぎます"};
    default: {
        // The C library's own words, in English whatever the locale (it is never set here).
        const std::string text = std::strerror(error);
        return {text, text};
    }
    }
}

// Why a file cannot be read: the path looked at again, and opened to hear the system.
Reason ReadReason(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return {"no such file", "ファイルがありません"};
    if (status.type() == std::filesystem::file_type::directory)
        return SystemReason(EISDIR);
    if (ec)
        return SystemReason(ec.value());
    errno = 0;
#if defined(_WIN32)
    std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file) {
        std::fclose(file);
        return {};
    }
    return SystemReason(errno);
}

// Why a file cannot be created or replaced, as far as the folder and the file tell.
Reason WriteReason(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::string folderText = PathText(folder);
    std::error_code ec;
    const std::filesystem::file_type folderType = std::filesystem::status(folder, ec).type();
    if (folderType == std::filesystem::file_type::not_found)
        return {"the folder " + folderText + " does not exist", "フォルダ " + folderText + " がありません"};
    if (folderType != std::filesystem::file_type::directory)
        return {folderText + " is not a folder", folderText + " はフォルダではありません"};
    if (std::filesystem::is_directory(path, ec))
        return SystemReason(EISDIR);
#if !defined(_WIN32)
    // A save needs the folder for its temporary file, or failing that the file itself.
    const bool fileExists = std::filesystem::exists(path, ec);
    if (::access(folder.c_str(), W_OK | X_OK) != 0 && (!fileExists || ::access(path.c_str(), W_OK) != 0))
        return SystemReason(errno);
#endif
    return {};
}

// A file that cannot be read, and why: the window's words for it in Japanese.
FileProblem ReadProblem(const std::filesystem::path& path)
{
    const std::string shown = PathText(path);
    return ProblemWithReason("cannot read the file " + shown, "ファイル " + shown + " は開けません", ReadReason(path));
}

// What stands at a path the save refused for not being a regular file.
Reason NotAFileReason(const std::filesystem::path& path)
{
    std::error_code ec;
    std::string english = "it is not a regular file";
    std::string japanese = "通常のファイルではありません";
    switch (std::filesystem::status(path, ec).type()) {
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        english = "it is a device, not a regular file";
        japanese = "通常のファイルではなく、デバイスです";
        break;
    case std::filesystem::file_type::fifo:
        english = "it is a pipe (FIFO), not a regular file";
        japanese = "通常のファイルではなく、パイプ（FIFO）です";
        break;
    case std::filesystem::file_type::socket:
        english = "it is a socket, not a regular file";
        japanese = "通常のファイルではなく、ソケットです";
        break;
    default:
        break;
    }
    return {english + "; only regular files are written (-o - writes to standard output)",
            japanese + "。書き込めるのは通常のファイルだけです（標準出力に書くには -o - を指定します）"};
}

// Why a save failed, as the save tells it, in both languages.
Reason CreateReason(const FileCreateError& error)
{
    const std::filesystem::path& path = error.Path();
    const CreateProblem& problem = error.Problem();
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::string folderText = PathText(folder);
    switch (problem.failure) {
    case CreateFailure::Unknown:
    case CreateFailure::NoFolder:
    case CreateFailure::NotAFolder: {
        // The folder named, where it is the one missing or no folder.
        Reason reason = WriteReason(path);
        if (!reason.english.empty())
            return reason;
        if (problem.failure == CreateFailure::NoFolder)
            return {"a folder of the path does not exist", "パスの途中のフォルダがありません"};
        if (problem.failure == CreateFailure::NotAFolder)
            return SystemReason(ENOTDIR);
        return {"the system gave no reason", "システムは理由を返しませんでした"};
    }
    case CreateFailure::NoName:
        return {"no file name was given", "ファイル名が指定されていません"};
    case CreateFailure::LinkLoop:
        return {"its symbolic links lead round in a circle", "シンボリックリンクが循環しています"};
    case CreateFailure::Folder:
        return {"it is a folder, not a file", "ファイルではなくフォルダです"};
    case CreateFailure::NotAFile:
        return NotAFileReason(path);
    case CreateFailure::ReadOnlyFile:
        return {"permission denied: you may not write to the file", "このファイルに書き込む権限がありません"};
    case CreateFailure::FolderRefused:
        return {"permission denied: you may not create files in the folder " + folderText,
                "フォルダ " + folderText + " にファイルを作る権限がありません"};
    case CreateFailure::NameTooLong:
        return {"the name is too long", "名前が長すぎます"};
    case CreateFailure::BadName:
        return {"the system takes no file of that name", "この名前のファイルは作れません"};
    case CreateFailure::InUse:
        return {"another program is using the file", "ほかのプログラムがファイルを使っています"};
    case CreateFailure::NoSpace:
        return {"no space left on the disk", std::string(messages::kNoSpace)};
    case CreateFailure::Quota:
        return {"the disk quota is used up", std::string(messages::kQuota)};
    case CreateFailure::ReadOnlyDisk:
        return {"the disk is read-only", std::string(messages::kReadOnlyDisk)};
    case CreateFailure::DeviceError:
        return {"the disk reported an input/output error", std::string(messages::kDeviceError)};
    case CreateFailure::TooManyFiles:
        return {"too many files are open", std::string(messages::kTooManyFiles)};
    case CreateFailure::NoRecoveryCopy: {
        const std::string where = PathText(problem.recoveryFolder);
        return {"the folder takes no new file, so the file would have been rewritten in place, but no copy of "
                "its old contents could be kept " +
                    (where.empty() ? std::string("anywhere") : "in " + where) +
                    "; nothing was written (the file is as it was)",
                messages::NoRecoveryCopy(where)};
    }
    case CreateFailure::System:
        break;
    }
    const std::string number = std::to_string(problem.systemError);
    return {"system error " + number + ": " + problem.systemText,
            "システムのエラー " + number + ": " + problem.systemText};
}

// A file that cannot be written, why, and where its old contents are when a rewrite in place
// failed midway.
FileProblem WriteProblem(const FileCreateError& error)
{
    const std::string shown = PathText(error.Path());
    FileProblem problem = ProblemWithReason("cannot write the file " + shown, "ファイル " + shown + " を作成できません",
                                            CreateReason(error));
    const CreateProblem& detail = error.Problem();
    if (!detail.recoveryCopy.empty()) {
        const std::string copy = PathText(detail.recoveryCopy);
        problem.english += detail.fileRestored
                               ? "\nthe file is as it was; a copy of its old contents is in " + copy
                               : "\nthe file may be damaged; its old contents are in " + copy;
        problem.japanese += "\n" + messages::OldContentsKept(copy, detail.fileRestored);
    }
    return problem;
}

struct LoadedRoster {
    Roster rows;
    bool overLimit = false; // cut at kMaxCharacters
};

LoadedRoster ReadRoster(const std::string& pathArg, std::ostream& err)
{
    const std::filesystem::path path = PathArg(pathArg);
    LoadedRoster roster;
    RosterLoadResult result;
    try {
        // A roster is text: a file holding a NUL byte in its first block (a program, a
        // picture) is something else, and reading it as names and numbers would only mislead.
        if (LooksBinary(path)) {
            const std::string shown = PathText(path);
            throw FileProblem{shown + " is not a roster file: it holds binary data, not lines of names and numbers",
                              shown + " は名簿ファイルではありません（名前と番号の行ではなく、バイナリデータが入っています）"};
        }
        result = LoadRoster(path, roster.rows);
    } catch (const FileOpenError&) {
        throw ReadProblem(path);
    } catch (const HitResultsFileError& e) {
        const std::string shown = PathText(path);
        throw FileProblem{shown + " is a hit-result file (written by 当選結果保存 or 'pykora-cli check -o'), "
                                  "not a roster file",
                          e.what()};
    }
    // The window shows an empty list for a missing file; here that is a file that cannot be read.
    if (!result.fileExisted)
        throw ReadProblem(path);
    roster.overLimit = result.overLimit;
    if (result.overLimit)
        err << "pykora-cli: " << messages::kOverLimit << '\n';
    return roster;
}

// The list of an exclusion file as "eliminate.txt" is read: nothing when it is empty. Only
// the entries are kept, never the lines.
std::optional<ExclusionFileList> ExclusionFile(const std::filesystem::path& path, bool mustExist)
{
    try {
        if (mustExist && !IsExistingFile(path))
            throw FileOpenError(path);
        return ReadExclusionList(path, false);
    } catch (const FileOpenError&) {
        throw ReadProblem(path);
    }
}

// A list named on the command line that would put no entry in force is a mistake of the
// script's: the run would go on as if no list were given.
std::optional<ExclusionFileList> GivenExclusionFile(const std::string& pathArg)
{
    const std::filesystem::path path = PathArg(pathArg);
    std::optional<ExclusionFileList> list = ExclusionFile(path, true);
    const ExclusionFault fault = ExclusionFaultOf(path, list);
    if (fault == ExclusionFault::None)
        return list;
    const std::string shown = PathText(path);
    const std::string why = fault == ExclusionFault::Empty    ? shown + " is empty"
                            : fault == ExclusionFault::Binary ? shown + " holds binary data, not lines of numbers"
                                                              : "no line of " + shown +
                                                                    " starts with a number of 3 to 5 digits";
    throw FileProblem{"--exclusions: " + why + "; it is no exclusion list",
                      "--exclusions: " + shown + " " + ExclusionFaultReason(fault) + "（除外リストとして使えません）"};
}

ExclusionIndex ExclusionsInForce(const Arguments& args, const GenerationOptions& options,
                                 const CliEnvironment& environment, std::ostream& err)
{
    std::optional<ExclusionFileList> list;
    if (const std::optional<std::string> file = args.Value("--exclusions")) {
        list = GivenExclusionFile(*file);
    } else if (options.noExcludedNumbers && !environment.exclusionFolder.empty()) {
        // Read only when it matters, so a broken file beside the program spoils no other run.
        // One that holds no entry is used as the window uses it, and told of as it tells.
        const std::filesystem::path path = ExclusionFilePath(environment.exclusionFolder);
        list = ExclusionFile(path, false);
        if (IsExistingFile(path)) {
            const std::string notice = ExclusionFaultNotice(path, ExclusionFaultOf(path, list));
            if (!notice.empty())
                err << "pykora-cli: " << TerminalText(notice) << '\n';
        }
    }
    if (list)
        return std::move(list->inForce);
    return ExclusionIndex(std::vector<std::string>(kInitialExclusionEntries.begin(), kInitialExclusionEntries.end()));
}

// "-o -": the file goes to standard output.
constexpr std::string_view kStandardOutput = "-";

// An empty -o names no file.
void RefuseEmptyOutput(const std::optional<std::string>& outPath)
{
    if (outPath && outPath->empty())
        throw UsageError{"-o needs a file name, or - for standard output",
                         "-o にはファイル名（標準出力なら -）を指定してください"};
}

// Writes a result file, or its bytes to out for "-o -".
void WriteOutput(const std::string& outPath, const std::string& bytes, std::ostream& out)
{
    if (outPath == kStandardOutput) {
        out << bytes;
        return;
    }
    try {
        WriteFileBytes(PathArg(outPath), bytes);
    } catch (const FileCreateError& e) {
        throw WriteProblem(e);
    }
}

// With "-o -" standard output holds the file alone; what would go there besides goes to
// standard error then.
std::ostream& ReportStream(const std::optional<std::string>& outPath, std::ostream& out, std::ostream& err)
{
    return outPath == kStandardOutput ? err : out;
}

// Refuses an output that is the roster being read: a check would put its table in place
// of the numbers it checked.
void RefuseOutputOverRoster(const std::string& rosterPath, const std::optional<std::string>& outPath)
{
    if (!outPath || *outPath == kStandardOutput)
        return;
    if (IsSameFile(PathArg(rosterPath), PathArg(*outPath)))
        throw UsageError{"-o " + Quoted(*outPath) + " is the roster file itself; nothing written",
                         "-o " + Quoted(*outPath) + " は名簿ファイルそのものです。何も書き込んでいません", false};
}

// Refuses to write a roster cut at the limit over the file it was cut from: the characters
// past the limit would be gone.
void RefuseOutputOverCutRoster(const std::string& rosterPath, const std::string& outPath)
{
    if (outPath == kStandardOutput)
        return;
    std::size_t lost = 0;
    try {
        lost = CharactersLostBySave(PathArg(rosterPath), PathArg(outPath));
    } catch (const FileOpenError&) {
        throw ReadProblem(PathArg(outPath));
    }
    if (lost == 0)
        return;
    const std::string all = std::to_string(lost + static_cast<std::size_t>(kMaxCharacters));
    const std::string gone = std::to_string(lost);
    const std::string limit = std::to_string(kMaxCharacters);
    std::string option = "-o ";
    option += Quoted(outPath);
    throw UsageError{option + " is the roster file, which holds " + all + " characters: only the first " + limit +
                         " were read, and writing over it would lose the other " + gone +
                         "; nothing written\nwrite to another file (-o OTHER.txt), or split the roster into files "
                         "of at most " + limit + " characters",
                     option + " は読み込んだ名簿ファイルそのもので、" + all + " 人のキャラがいます。" +
                         "読み込んだのは最初の " + limit + " 人だけなので、上書きすると残りの " + gone +
                         " 人が失われます。何も書き込んでいません\n" + "別のファイルに書き込むか（-o 別の名前.txt）、名簿を " +
                         limit + " 人以下のファイルに分けてください",
                     false};
}

// --hit5 and --statues together: the window's words, and the options by name.
UsageError TargetConflict()
{
    const std::string window(messages::kTargetConflict);
    return {window + "\n--hit5 and --statues cannot be combined", window + "\n--hit5 と --statues は同時に指定できません",
            false};
}

GenerationOptions OptionsOf(const Arguments& args)
{
    GenerationOptions options;
    for (const FlagOption& flag : kGenerationFlags)
        options.*flag.field = args.Has(flag.name);
    options.noDuplicates = !args.Has("--allow-dupes");

    // What the window's interlocks never let the boxes hold together.
    if (options.spreadThreeDigitEndings) {
        std::string locked;
        for (std::string_view name :
             {"--aim4", "--no-triple-run", "--no-double-run", "--no-triple-digit", "--exclude-listed"}) {
            if (args.Has(name))
                locked += (locked.empty() ? "" : ", ") + std::string(name);
        }
        if (!locked.empty())
            throw UsageError{"--aim3 cannot be combined with " + locked +
                                 " (the window switches them off while ３等を狙うｗ is checked)",
                             "--aim3 は " + locked + " と同時に指定できません（画面では「３等を狙うｗ」を" +
                                 "チェックすると外れます）"};
    }
    if (options.noLeadingZero && options.noLeadingZeroRun)
        throw UsageError{"--no-leading-zero cannot be combined with --no-leading-zero-run "
                         "(the window switches the latter off)",
                         "--no-leading-zero と --no-leading-zero-run は同時に指定できません"
                         "（画面では後者が外れます）"};
    if (HasTargetConflict(options))
        throw TargetConflict();
    return options;
}

int Generate(const Arguments& args, std::ostream& out, std::ostream& err, const CliEnvironment& environment)
{
    const GenerationOptions options = OptionsOf(args);
    const std::string rosterPath = OnlyPositional(args);
    const std::optional<std::string> outPath = args.Value("-o");
    if (!outPath)
        throw UsageError{"generate needs -o OUT, the roster file to write",
                         "generate には -o OUT（書き込む名簿ファイル）が必要です"};
    RefuseEmptyOutput(outPath);
    const std::uint32_t seed = SeedOf(args);

    const ExclusionIndex exclusions = ExclusionsInForce(args, options, environment, err);
    LoadedRoster roster = ReadRoster(rosterPath, err);
    if (roster.overLimit)
        RefuseOutputOverCutRoster(rosterPath, *outPath);
    if (const std::optional<std::string> ticks = args.Value("--tick")) {
        for (std::size_t row : TickedRows(*ticks, roster.rows.size()))
            roster.rows[row].checked = true;
    }

    // The window seeds its source once when it is created; one run of its number button
    // then draws from it. The same seed and inputs give the same numbers here.
    RandomSource random(seed);
    const GenerationResult result = GenerateNumbers(roster.rows, options, exclusions, random);
    if (result.outcome == GenerationOutcome::Aborted) {
        err << "pykora-cli: " << messages::kStatueAbort << '\n';
        return kExitAborted;
    }
    if (result.outcome == GenerationOutcome::Refused)
        throw TargetConflict();

    WriteOutput(*outPath, RosterText(roster.rows), out);
    ReportStream(outPath, out, err) << messages::RegenerationSummary(result.regenerations) << '\n';
    return kExitDone;
}

// A winning-number box's text as the window's check reads it: the box's characters in
// CP932; text CP932 cannot hold reads as empty, which no check accepts.
std::string BoxText(const std::optional<std::string>& text)
{
    return EncodeCp932(text.value_or("")).value_or(std::string());
}

// Winning numbers a check cannot use: the window's message, then each option at fault and why.
UsageError WinningNumbersError(const Arguments& args, std::string_view windowMessage, std::size_t boxCount)
{
    struct Box {
        std::string_view option;
        int digits;
        std::string_view rankEnglish;
        std::string_view rank;
    };
    static constexpr Box kBoxes[] = {
        {"--first", 5, "1st", "１等"},  {"--second", 4, "2nd", "２等"}, {"--third", 3, "3rd", "３等"},
        {"--fourth", 2, "4th", "４等"}, {"--fifth", 1, "5th", "５等"},
    };
    UsageError error{std::string(windowMessage), std::string(windowMessage), false};
    for (std::size_t i = 0; i < boxCount; ++i) {
        const Box& box = kBoxes[i];
        const std::string option(box.option);
        const std::string digits = std::to_string(box.digits);
        const std::string rank(box.rank);
        const std::optional<std::string> text = args.Value(box.option);
        if (!text) {
            error.english += "\n" + option + " is missing: the " + std::string(box.rankEnglish) +
                             " prize's winning number";
            error.japanese += "\n" + option + "（" + rank + "の当選番号）がありません";
            continue;
        }
        std::vector<std::string> numbers;
        const bool usable = i == 0 ? EnablesPrizeChecks(BoxText(text))
                                   : ParseWinningNumbers(box.digits, BoxText(text), numbers);
        if (usable)
            continue;
        if (i == 0) {
            error.english += "\n--first: " + Quoted(*text) + " is not a number of 5 digits";
            error.japanese += "\n--first: " + Quoted(*text) + " は5桁の数字ではありません";
        } else {
            error.english += "\n" + option + ": " + Quoted(*text) + " is not a number of " + digits +
                             (box.digits == 1 ? " digit" : " digits") + " or a comma-separated list of them";
            error.japanese += "\n" + option + ": " + Quoted(*text) + " は" + digits +
                              "桁の数字（カンマ区切りで複数可）ではありません";
        }
    }
    return error;
}

// One line per character, the code of each slot: the rank won or only just missed, 0 for none.
void PrintCodes(const HitTable& hits, std::ostream& out)
{
    for (int r = 0; r < hits.Count(); ++r) {
        for (int s = 0; s < kSlotCount; ++s)
            out << (s == 0 ? "" : "\t") << hits.At(r, s).Code();
        out << '\n';
    }
}

int Check(const Arguments& args, std::ostream& out, std::ostream& err)
{
    const std::string rosterPath = OnlyPositional(args);
    const WinningList list =
        BuildWinningList(BoxText(args.Value("--first")),
                         {BoxText(args.Value("--second")), BoxText(args.Value("--third")),
                          BoxText(args.Value("--fourth")), BoxText(args.Value("--fifth"))});
    if (list.input != WinningInput::Valid)
        throw WinningNumbersError(args, messages::kWinningNumbers, 5);

    const std::optional<std::string> hitsPath = args.Value("-o");
    RefuseEmptyOutput(hitsPath);
    if (hitsPath == kStandardOutput && args.Has("--codes"))
        throw UsageError{"'-o -' and --codes cannot both write to standard output",
                         "'-o -' と --codes は両方とも標準出力に書くため同時に指定できません"};
    RefuseOutputOverRoster(rosterPath, hitsPath);

    const LoadedRoster roster = ReadRoster(rosterPath, err);
    HitTable hits;
    const PrizeCounts counts = CheckPrizes(roster.rows, list.numbers, hits);
    if (hitsPath)
        WriteOutput(*hitsPath, HitResultsText(roster.rows, hits), out);

    ReportStream(hitsPath, out, err) << PrizeSummary(counts) << '\n';
    if (args.Has("--codes"))
        PrintCodes(hits, out);
    return kExitDone;
}

int NearPin(const Arguments& args, std::ostream& out, std::ostream& err)
{
    const std::string rosterPath = OnlyPositional(args);
    const NearPinNumbers numbers = BuildNearPinNumbers(BoxText(args.Value("--first")), BoxText(args.Value("--second")));
    if (numbers.input != WinningInput::Valid)
        throw WinningNumbersError(args, messages::kNearPinWinningNumbers, 2);

    const LoadedRoster roster = ReadRoster(rosterPath, err);
    HitTable hits;
    const NearPinCounts counts = CheckNearPins(roster.rows, numbers.first, numbers.seconds, hits);
    out << NearPinSummary(counts) << '\n';
    if (args.Has("--codes"))
        PrintCodes(hits, out);
    return kExitDone;
}

int Draw(const Arguments& args, std::ostream& out)
{
    if (!args.positionals.empty())
        throw UsageError{"unexpected argument " + Quoted(args.positionals.front()),
                         "余分な引数 " + Quoted(args.positionals.front()) + " があります"};
    // The random winning-number button right after seeding: 1st prize first, one draw per digit.
    RandomSource random(SeedOf(args));
    for (int digits = 5; digits >= 1; --digits)
        out << random.RandomDigits(digits) << '\n';
    return kExitDone;
}

// The coverage figures of a roster, as the statistics dialog shows them.
int Stats(const Arguments& args, std::ostream& out, std::ostream& err)
{
    const LoadedRoster roster = ReadRoster(OnlyPositional(args), err);
    // Written as it is made: a huge name goes out a piece at a time.
    WriteStatsReport(ComputeRosterStats(roster.rows), roster.rows,
                     [&out](std::string_view piece) { out << TerminalText(piece); });
    return kExitDone;
}

} // namespace

std::string WriteFailureText(const FileCreateError& error, Language language)
{
    const FileProblem problem = WriteProblem(error);
    return language == Language::Japanese ? problem.japanese : problem.english;
}

Language MessageLanguage(const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value && *value)
            return std::string_view(value).starts_with("ja") ? Language::Japanese : Language::English;
    }
    return Language::English;
}

std::string HelpText(Language language)
{
    if (language == Language::Japanese)
        return "使い方: pykora-cli generate ROSTER -o OUT [--seed N] [--tick ROWS]\n"
               "                           [--exclusions FILE] [OPTION...]\n"
               "       pykora-cli check ROSTER --first N --second LIST --third LIST\n"
               "                  --fourth LIST --fifth LIST [-o HITS] [--codes]\n"
               "       pykora-cli nearpin ROSTER --first N --second LIST [--codes]\n"
               "       pykora-cli draw [--seed N]   当選番号を5つ作る（１等から順に）\n"
               "       pykora-cli stats ROSTER      名簿の番号がどれだけ当選を網羅するか\n"
               "       pykora-cli -h | --help       この説明を表示する\n"
               "       pykora-cli -v | --version    バージョンを表示する\n"
               "  -o OUT | HITS      書き込む名簿（ROSTER と同じでもよい）| 当選結果ファイル\n"
               "                     - なら標準出力\n"
               "  --seed N           乱数の種 0〜4294967295（なければ時計から）\n"
               "  --tick ROWS        キャラ名横のチェックを入れる行（1から数える）例: 1,4,7\n"
               "  --exclusions FILE  除外リスト。なければプログラムの横か\n"
               "                     ~/.local/share/Pykora の eliminate.txt、\n"
               "                     それも空なら既定の6件\n"
               "  --codes            集計のあとに名簿の1行ごとに10個の番号のコードをタブ区切りで\n"
               "                     表示。check: 1〜5 は当たった等（１等〜５等）、0 ははずれ。\n"
               "                     nearpin: 1 は１等の、2 は２等のニアピン、0 はどちらでもない\n"
               "OPTION（画面の生成オプションのチェックボックス）:\n"
               "  --aim4             下２桁が重ならないように作り、４等をばらけて狙う\n"
               "                     （４等を狙う）\n"
               "  --aim3             下３桁も重ならないようにして３等を狙う（--aim4 の働きも\n"
               "                     含む）（３等を狙うｗ）\n"
               "  --hit5             チェックしたキャラ（--tick）の末尾を0〜9すべてにし、\n"
               "                     ５等を確実に当てる（５等が欲しい）\n"
               "  --statues          チェックしたキャラに末尾が同じ番号を3つずつ3組作り、\n"
               "                     ５等を3つまとめて狙う（像３体欲しい）\n"
               "  --no-triple-run    同じ数字が3つ続く番号を作らない 例: 12333（３連続無し）\n"
               "  --no-double-run    1〜4桁目で同じ数字が2つ続く番号を作らない 例: 11234\n"
               "                     （２連続無し）\n"
               "  --no-triple-digit  同じ数字が3回以上出る番号を作らない 例: 10101（同数字３無）\n"
               "  --min-four-kinds   4種類以上の数字を使う（11223 などは作らない）（数字４種↑）\n"
               "  --no-four-step     4桁続けて1ずつ増える・減る番号を作らない 例: 12340\n"
               "                     （４連数字無）\n"
               "  --no-leading-zero  0で始まる番号を作らない（先頭０無し）\n"
               "  --no-leading-zero-run\n"
               "                     00で始まる番号を作らない（開始０連無）\n"
               "  --exclude-listed   除外リストの番号で終わる番号を作らない（指定番除外）\n"
               "  --allow-dupes      同じ番号を2回使ってもよい。指定しなければ名簿の番号は\n"
               "                     すべて異なる（重複無し を外す）\n"
               "N: 5桁の数字。LIST: カンマ区切りの数字（２等は4桁、３等は3桁、４等は2桁、\n"
               "５等は1桁）。100人を超える名簿は最初の100人を使います。\n"
               "結果は標準出力、メッセージは標準エラー（UTF-8）。終了コード: 0 完了、\n"
               "1 ファイルの読み書きの失敗、2 使い方か当選番号の誤り、\n"
               "3 像の配置の失敗（何も書き込まない）\n";
    return "usage: pykora-cli generate ROSTER -o OUT [--seed N] [--tick ROWS]\n"
           "                           [--exclusions FILE] [OPTION...]\n"
           "       pykora-cli check ROSTER --first N --second LIST --third LIST\n"
           "                  --fourth LIST --fifth LIST [-o HITS] [--codes]\n"
           "       pykora-cli nearpin ROSTER --first N --second LIST [--codes]\n"
           "       pykora-cli draw [--seed N]       five winning numbers, 1st prize first\n"
           "       pykora-cli stats ROSTER          what the roster's numbers cover\n"
           "       pykora-cli -h | --help           this help\n"
           "       pykora-cli -v | --version        the version\n"
           "  -o OUT | HITS      roster to write (may be ROSTER) | hit file; - for stdout\n"
           "  --seed N           seed of the random source, 0 to 4294967295 (else clock)\n"
           "  --tick ROWS        1-based rows whose check mark is set, e.g. 1,4,7\n"
           "  --exclusions FILE  exclusion list, else eliminate.txt (see the manual page)\n"
           "  --codes            after the summary, a line per row of the ten numbers'\n"
           "                     codes, tab-separated. check: 1 to 5 the prize won (1st\n"
           "                     to 5th), 0 none. nearpin: 1 a near miss of the 1st\n"
           "                     prize, 2 of the 2nd, 0 neither\n"
           "OPTION, the window's check boxes (their labels in brackets):\n"
           "  --aim4             last 2 digits never repeat: 4th prizes spread (４等を狙う)\n"
           "  --aim3             nor the last 3: aims at the 3rd prize (３等を狙うｗ)\n"
           "  --hit5             ticked rows surely win a 5th prize (５等が欲しい)\n"
           "  --statues          ticked rows aim at three 5th prizes (像３体欲しい)\n"
           "  --no-triple-run    no digit 3 times in a row, as 12333 (３連続無し)\n"
           "  --no-double-run    no digit twice in a row in digits 1-4 (２連続無し)\n"
           "  --no-triple-digit  no digit 3 times or more, as 10101 (同数字３無)\n"
           "  --min-four-kinds   4 or more different digits, no 11223 (数字４種↑)\n"
           "  --no-four-step     no 4 digits counting up or down, as 12340 (４連数字無)\n"
           "  --no-leading-zero  never starts with 0 (先頭０無し)\n"
           "  --no-leading-zero-run\n"
           "                     never starts with 00 (開始０連無)\n"
           "  --exclude-listed   no ending of the exclusion list (指定番除外)\n"
           "  --allow-dupes      a number may repeat, else all differ (重複無し unchecked)\n"
           "N: 5 digits. LIST: comma-separated numbers of 4, 3, 2, 1 digits (2nd to 5th).\n"
           "Over 100 characters, the first 100 are used. Results on stdout, messages on\n"
           "stderr (UTF-8). Exit: 0 done, 1 file error, 2 bad usage, 3 statues gave up.\n"
           "The manual page (man pykora-cli) says more of each option.\n";
}

std::string StandardOutputError(int error, Language language)
{
    // errno may be gone by the time the stream reports its failure.
    const Reason reason = error == EBADF ? Reason{"it is closed", "閉じられています"}
                          : error == 0   ? Reason{"the write failed", "書き込みに失敗しました"}
                                         : SystemReason(error);
    if (language == Language::Japanese)
        return "pykora-cli: 標準出力に書き込めません: " + reason.japanese + "\n";
    return "pykora-cli: cannot write to standard output: " + reason.english + "\n";
}

namespace {

// An option before the command: say so, and show the line with the command first.
UsageError OptionBeforeCommand(const std::vector<std::string>& args)
{
    const std::string option = args.front().substr(0, args.front().find('='));
    const auto command = std::find_if(args.begin(), args.end(), [](const std::string& arg) {
        return CommandNamed(arg).has_value();
    });
    if (command == args.end())
        return {Quoted(option) + " is an option; the command (generate, check, nearpin, draw or stats) comes first",
                Quoted(option) + " はオプションです。先頭にコマンド（generate, check, nearpin, draw, stats）を" +
                    "置いてください"};
    std::string line = "pykora-cli " + *command;
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (it != command)
            line += " " + *it;
    }
    return {Quoted(option) + " is an option of the command and goes after it: " + line,
            Quoted(option) + " はコマンドの後に置くオプションです: " + line};
}

// Each line of a message after the program's name.
void PrintLines(std::ostream& err, const std::string& text)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        err << "pykora-cli: " << TerminalText(text.substr(start, end - start)) << '\n';
        if (end == std::string::npos)
            return;
        start = end + 1;
    }
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment)
{
    const bool japanese = environment.language == Language::Japanese;
    try {
        if (args.empty())
            throw UsageError{"no command given", "コマンドがありません"};
        // --help and --version win wherever they stand before "--"; the first one given.
        for (const std::string& arg : args) {
            if (arg == "--")
                break;
            if (arg == "--help" || arg == "-h") {
                out << HelpText(environment.language);
                return kExitDone;
            }
            if (arg == "--version" || arg == "-v") {
                out << "pykora-cli " PYKORA_VERSION "\n";
                return kExitDone;
            }
        }
        const std::optional<Command> command = CommandNamed(args.front());
        if (!command) {
            const std::string name = args.front().substr(0, args.front().find('='));
            const auto& known = OptionSpecs();
            if (std::any_of(known.begin(), known.end(), [&](const OptionSpec& s) { return s.name == name; }))
                throw OptionBeforeCommand(args);
            throw UsageError{"unknown command " + Quoted(args.front()), "不明なコマンド " + Quoted(args.front()) + " です"};
        }
        const Arguments parsed = Parse(*command, args);
        switch (*command) {
        case Command::Generate:
            return Generate(parsed, out, err, environment);
        case Command::Check:
            return Check(parsed, out, err);
        case Command::NearPin:
            return NearPin(parsed, out, err);
        case Command::Draw:
            return Draw(parsed, out);
        case Command::Stats:
            return Stats(parsed, out, err);
        }
        return kExitUsage;
    } catch (const UsageError& e) {
        PrintLines(err, japanese ? e.japanese : e.english);
        if (e.showHint)
            err << (japanese ? "使い方は 'pykora-cli --help' で表示されます。\n" : "Try 'pykora-cli --help'.\n");
        return kExitUsage;
    } catch (const FileProblem& e) {
        PrintLines(err, japanese ? e.japanese : e.english);
        return kExitFileError;
    } catch (const std::exception& e) {
        // File errors of the core name the file; nothing was written.
        err << "pykora-cli: " << TerminalText(e.what()) << '\n';
        return kExitFileError;
    }
}

} // namespace pykora::cli
