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
#include "TinyDim.h"
#include "Version.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>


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
    bool GenerationOptions::*box;
};

constexpr FlagOption kGenerationFlags[] = {
    {"--aim4", &GenerationOptions::CbAim4},
    {"--aim3", &GenerationOptions::CbAim3},
    {"--hit5", &GenerationOptions::CbHit5},
    {"--statues", &GenerationOptions::CbHitZou},
    {"--no-triple-run", &GenerationOptions::CbNo3},
    {"--no-double-run", &GenerationOptions::CbNo2},
    {"--no-triple-digit", &GenerationOptions::CbNo3No},
    {"--min-four-kinds", &GenerationOptions::CbNo4Up},
    {"--no-four-step", &GenerationOptions::CbNo4Ren},
    {"--no-leading-zero", &GenerationOptions::CbNoFastZero},
    {"--no-leading-zero-run", &GenerationOptions::CbNoZeroRen},
    {"--exclude-listed", &GenerationOptions::CbOldPom},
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

// A fault of the command line: exit code 2 with the message.
struct UsageError {
    std::string message;
    bool showHint = true; // point to --help
};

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
            throw UsageError{"unknown option '" + name + "'"};
        if ((option->commands & Bit(command)) == 0)
            throw UsageError{"'" + name + "' is not an option of " + std::string(CommandName(command))};
        if (!option->takesValue) {
            if (equals != std::string::npos)
                throw UsageError{"'" + name + "' takes no value"};
            parsed.flags.insert(name);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size())
                throw UsageError{"'" + name + "' needs a value"};
            value = args[++i];
        }
        if (!parsed.values.emplace(name, value).second)
            throw UsageError{"'" + name + "' is given twice"};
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
        throw UsageError{"--seed takes a whole number from 0 to 4294967295, not '" + *text + "'"};
    return static_cast<std::uint32_t>(*value);
}

std::string OnlyPositional(const Arguments& args)
{
    if (args.positionals.empty())
        throw UsageError{std::string(CommandName(args.command)) + " needs a ROSTER file"};
    if (args.positionals.size() > 1)
        throw UsageError{"unexpected argument '" + args.positionals[1] + "'"};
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
            throw UsageError{"--tick: '" + item + "' is no row of the roster (1 to " +
                             std::to_string(rowCount) + ")"};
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

struct LoadedRoster {
    _TinyDim charDim;
    Roster rows;
};

LoadedRoster ReadRoster(const std::string& pathArg, std::ostream& err)
{
    const std::filesystem::path path = PathArg(pathArg);
    LoadedRoster roster;
    const RosterLoadResult result = LoadRoster(path, roster.charDim, roster.rows);
    // The window shows an empty list for a missing file; here that is a file that cannot be read.
    if (!result.fileExisted)
        throw FileOpenError(path);
    if (result.overLimit)
        err << "pykora-cli: " << messages::kOverLimit << '\n';
    return roster;
}

// The lines of an exclusion file as "eliminate.txt" is read: nothing when it is empty.
std::optional<std::vector<std::string>> ExclusionFileLines(const std::filesystem::path& path, bool mustExist)
{
    if (mustExist && !IsExistingFile(path))
        throw FileOpenError(path);
    return ReadExclusionFile(path);
}

std::vector<std::string> ExclusionEntries(const Arguments& args, const GenerationOptions& options,
                                          const CliEnvironment& environment)
{
    std::optional<std::vector<std::string>> lines;
    if (const std::optional<std::string> file = args.Value("--exclusions"))
        lines = ExclusionFileLines(PathArg(*file), true);
    else if (options.CbOldPom && !environment.exclusionFolder.empty())
        // Read only when it matters, so a broken file beside the program spoils no other run.
        lines = ExclusionFileLines(ExclusionFilePath(environment.exclusionFolder), false);
    if (lines)
        return ParseExclusionLines(*lines).entries;
    return {kInitialExclusionEntries.begin(), kInitialExclusionEntries.end()};
}

// "-o -": the file goes to standard output.
constexpr std::string_view kStandardOutput = "-";

// Writes a result file, or its bytes to out for "-o -".
void WriteOutput(const std::string& outPath, const std::string& bytes, std::ostream& out)
{
    if (outPath == kStandardOutput)
        out << bytes;
    else
        WriteFileBytes(PathArg(outPath), bytes);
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
        throw UsageError{"-o '" + *outPath + "' is the roster file itself; nothing written", false};
}

GenerationOptions OptionsOf(const Arguments& args)
{
    GenerationOptions options;
    for (const FlagOption& flag : kGenerationFlags)
        options.*flag.box = args.Has(flag.name);
    options.CbNoDupe = !args.Has("--allow-dupes");

    // What the window's interlocks never let the boxes hold together.
    if (options.CbAim3) {
        std::string locked;
        for (std::string_view name :
             {"--aim4", "--no-triple-run", "--no-double-run", "--no-triple-digit", "--exclude-listed"}) {
            if (args.Has(name))
                locked += (locked.empty() ? "" : ", ") + std::string(name);
        }
        if (!locked.empty())
            throw UsageError{"--aim3 cannot be combined with " + locked +
                             " (the window switches them off while ３等を狙うｗ is checked)"};
    }
    if (options.CbNoFastZero && options.CbNoZeroRen)
        throw UsageError{"--no-leading-zero cannot be combined with --no-leading-zero-run "
                         "(the window switches the latter off)"};
    if (HasTargetConflict(options))
        throw UsageError{std::string(messages::kTargetConflict), false};
    return options;
}

int Generate(const Arguments& args, std::ostream& out, std::ostream& err, const CliEnvironment& environment)
{
    const GenerationOptions options = OptionsOf(args);
    const std::string rosterPath = OnlyPositional(args);
    const std::optional<std::string> outPath = args.Value("-o");
    if (!outPath)
        throw UsageError{"generate needs -o OUT, the roster file to write"};
    const std::uint32_t seed = SeedOf(args);

    const std::vector<std::string> entries = ExclusionEntries(args, options, environment);
    LoadedRoster roster = ReadRoster(rosterPath, err);
    if (const std::optional<std::string> ticks = args.Value("--tick")) {
        for (std::size_t row : TickedRows(*ticks, roster.rows.size()))
            roster.rows[row].checked = true;
    }

    // The window seeds its source once when it is created; one run of its number button
    // then draws from it. The same seed and inputs give the same numbers here.
    RandomSource random(seed);
    const GenerationResult result = GenerateNumbers(roster.rows, options, ExclusionIndex(entries), random);
    if (result.outcome == GenerationOutcome::Aborted) {
        err << "pykora-cli: " << messages::kStatueAbort << '\n';
        return kExitAborted;
    }
    if (result.outcome == GenerationOutcome::Refused)
        throw UsageError{std::string(messages::kTargetConflict), false};

    WriteOutput(*outPath, RosterText(roster.charDim, roster.rows), out);
    ReportStream(outPath, out, err) << messages::RegenerationSummary(result.regenerations) << '\n';
    return kExitDone;
}

// A winning-number box's text as the window's check reads it: the box's characters in
// CP932; text CP932 cannot hold reads as empty, which no check accepts.
std::string BoxText(const std::optional<std::string>& text)
{
    return EncodeCp932(text.value_or("")).value_or(std::string());
}

void PrintCodes(const _TinyDim& hitDim, std::size_t rowCount, std::ostream& out)
{
    for (std::size_t r = 0; r < rowCount; ++r) {
        for (int s = 0; s < kSlotCount; ++s)
            out << (s == 0 ? "" : "\t") << hitDim.Data(s, static_cast<int>(r));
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
        throw UsageError{std::string(messages::kWinningNumbers), false};

    const std::optional<std::string> hitsPath = args.Value("-o");
    if (hitsPath == kStandardOutput && args.Has("--codes"))
        throw UsageError{"'-o -' and --codes cannot both write to standard output"};
    RefuseOutputOverRoster(rosterPath, hitsPath);

    const LoadedRoster roster = ReadRoster(rosterPath, err);
    _TinyDim hitDim;
    const PrizeCounts counts = CheckPrizes(roster.rows, list.numbers, hitDim);
    if (hitsPath)
        WriteOutput(*hitsPath, HitResultsText(roster.rows, hitDim), out);

    ReportStream(hitsPath, out, err) << PrizeSummary(counts) << '\n';
    if (args.Has("--codes"))
        PrintCodes(hitDim, roster.rows.size(), out);
    return kExitDone;
}

int NearPin(const Arguments& args, std::ostream& out, std::ostream& err)
{
    const std::string rosterPath = OnlyPositional(args);
    const NearPinNumbers numbers = BuildNearPinNumbers(BoxText(args.Value("--first")), BoxText(args.Value("--second")));
    if (numbers.input != WinningInput::Valid)
        throw UsageError{std::string(messages::kNearPinWinningNumbers), false};

    const LoadedRoster roster = ReadRoster(rosterPath, err);
    _TinyDim hitDim;
    const NearPinCounts counts = CheckNearPins(roster.rows, numbers.first, numbers.seconds, hitDim);
    out << NearPinSummary(counts) << '\n';
    if (args.Has("--codes"))
        PrintCodes(hitDim, roster.rows.size(), out);
    return kExitDone;
}

int Draw(const Arguments& args, std::ostream& out)
{
    if (!args.positionals.empty())
        throw UsageError{"unexpected argument '" + args.positionals.front() + "'"};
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
    out << TerminalText(FormatStatsReport(ComputeRosterStats(roster.rows), roster.rows));
    return kExitDone;
}

} // namespace

std::string HelpText()
{
    return "usage: pykora-cli generate ROSTER -o OUT [--seed N] [--tick ROWS]\n"
           "                           [--exclusions FILE] [OPTION...]\n"
           "       pykora-cli check ROSTER --first N --second LIST --third LIST\n"
           "                  --fourth LIST --fifth LIST [-o HITS] [--codes]\n"
           "       pykora-cli nearpin ROSTER --first N --second LIST [--codes]\n"
           "       pykora-cli draw [--seed N]       five winning numbers, 1st prize first\n"
           "       pykora-cli stats ROSTER          what the roster's numbers cover\n"
           "       pykora-cli --help | --version\n"
           "  -o OUT | HITS      roster to write (may be ROSTER) | hit file; - for stdout\n"
           "  --seed N           seed of the random source, 0 to 4294967295 (else clock)\n"
           "  --tick ROWS        1-based rows whose check mark is set, e.g. 1,4,7\n"
           "  --exclusions FILE  exclusion list; else a non-empty eliminate.txt beside the\n"
           "                     program or in ~/.local/share/Pykora, else six built-in ones\n"
           "  --codes            after the summary, each row's ten prize codes\n"
           "OPTION (window check box): --aim4 (CbAim4) --aim3 (CbAim3) --hit5 (CbHit5)\n"
           "  --statues (CbHitZou) --no-triple-run (CbNo3) --no-double-run (CbNo2)\n"
           "  --no-triple-digit (CbNo3No) --min-four-kinds (CbNo4Up)\n"
           "  --no-four-step (CbNo4Ren) --no-leading-zero (CbNoFastZero)\n"
           "  --no-leading-zero-run (CbNoZeroRen) --exclude-listed (CbOldPom)\n"
           "  --allow-dupes (CbNoDupe off; duplicates are refused by default)\n"
           "N: five digits. LIST: comma-separated numbers of 4 (2nd), 3 (3rd), 2 (4th),\n"
           "1 (5th) digits. Of a roster over 100 characters the first 100 are used.\n"
           "Results on stdout, messages on stderr (UTF-8). Exit: 0 done, 1 file error,\n"
           "2 bad usage or winning numbers, 3 statue placement failed (nothing written)\n";
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment)
{
    try {
        if (args.empty())
            throw UsageError{"no command given"};
        // --help and --version win wherever they stand before "--"; the first one given.
        for (const std::string& arg : args) {
            if (arg == "--")
                break;
            if (arg == "--help" || arg == "-h") {
                out << HelpText();
                return kExitDone;
            }
            if (arg == "--version") {
                out << "pykora-cli " PYKORA_VERSION "\n";
                return kExitDone;
            }
        }
        const std::optional<Command> command = CommandNamed(args.front());
        if (!command)
            throw UsageError{"unknown command '" + args.front() + "'"};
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
        err << "pykora-cli: " << TerminalText(e.message) << '\n';
        if (e.showHint)
            err << "Try 'pykora-cli --help'.\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        // File errors of the core name the file; nothing was written.
        err << "pykora-cli: " << TerminalText(e.what()) << '\n';
        return kExitFileError;
    }
}

} // namespace pykora::cli
