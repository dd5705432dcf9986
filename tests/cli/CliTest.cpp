// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "../core/TestFiles.h"

#include "Errors.h"
#include "Filters.h"
#include "Generation.h"
#include "Messages.h"
#include "RandomSource.h"
#include "Roster.h"
#include "Stats.h"
#include "TinyDim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <vector>

using namespace pykora;
using pykora::cli::CliEnvironment;
using pykora::cli::RunCli;

namespace {

// The exit code and both captured streams of one run. The -1 is only a starting value, because
// RunArgs always overwrites it.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the command line inside this process, with string streams standing in for standard output
// and standard error. Each test can therefore compare the exact bytes of both streams. The
// environment defaults to a value-initialised CliEnvironment.
Outcome RunArgs(const std::vector<std::string>& args, const CliEnvironment& environment = {})
{
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.code = RunCli(args, out, err, environment);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// Splits on newlines with getline and drops the separators. "a\nb\n" gives two lines, "a\n\nb"
// gives three with an empty middle one, and a CR before a newline stays inside its line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The line generate prints on standard output after it saves. For 12 regenerations it reads "
// オプション条件により 12 回乱数を再生成しました。\n", including the leading blank.
std::string StatusFor(long long count)
{
    return " オプション条件により " + std::to_string(count) + " 回乱数を再生成しました。\n";
}

// The six entries the engine gets whenever a case names no exclusion list. The command line is
// expected to use the same six when no eliminate.txt lies beside the program, as
// ExclusionListSources checks.
const std::vector<std::string> kInitialEntries{"19367", "3004", "800", "47396", "1017", "379"};
const std::string kInputError = "当選番号が空欄又は正しく入力されていない箇所があります";

// A roster file of `count` characters: CP932 names (one with the trail byte 0x5C), every
// other row with old numbers, CR LF.
std::string RosterBytes(int count)
{
    // i = 3 gives names[0] followed by "3" and ten empty slots. i = 5 gives names[2] followed by
    // "5" and the numbers 10050 to 10059, one per slot. Names therefore cycle every three rows,
    // and empty rows alternate with rows of five-digit numbers.
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        static const char* const names[] = {"\x83\x4c\x83\x83\x83\x89", "\x95\x5c\xc3\xbd\xc4", "Bob"};
        bytes += names[i % 3];
        bytes += std::to_string(i);
        for (int s = 0; s < kSlotCount; ++s) {
            bytes += '\t';
            if (i % 2 == 1)
                bytes += std::to_string(10000 + i * 10 + s);
        }
        bytes += "\r\n";
    }
    return bytes;
}

// Reads a roster back through LoadRoster, the same loader Engine uses, so its rows compare
// directly with EngineRun::rows.
Roster Load(const std::filesystem::path& path)
{
    _TinyDim dim;
    Roster rows;
    LoadRoster(path, dim, rows);
    return rows;
}

// What the engine makes of the roster file with the same seed, check marks and options.
struct EngineRun {
    Roster rows;
    GenerationResult result;
    std::string fileBytes; // the roster file the rows make
};

// Replays a generate run inside the test. It loads the roster, ticks the given 0-based rows, and
// generates with a RandomSource seeded as --seed would seed it. It then saves to engine.txt in
// folder and keeps the bytes. Each index in ticked must be below the row count, since it is used
// unchecked, and each call overwrites engine.txt.
EngineRun Engine(const std::filesystem::path& roster, const std::vector<std::size_t>& ticked,
                 const GenerationOptions& options, const std::vector<std::string>& entries,
                 std::uint32_t seed, const TempFolder& folder)
{
    EngineRun run;
    _TinyDim dim;
    LoadRoster(roster, dim, run.rows);
    for (std::size_t row : ticked)
        run.rows[row].checked = true;
    RandomSource random(seed);
    run.result = GenerateNumbers(run.rows, options, ExclusionIndex(entries), random);
    const auto path = folder / "engine.txt";
    SaveRoster(path, dim, run.rows);
    run.fileBytes = ReadBytes(path);
    for (RosterRow& row : run.rows)
        row.checked = false; // never stored in the file
    return run;
}

} // namespace

TEST(Cli, SeededGenerateGivesTheEnginesNumbers)
{
    // set edits a default GenerationOptions into the options the flags should produce. The engine
    // run with those options is the expected result.
    struct Case {
        std::vector<std::string> flags;
        std::vector<std::size_t> ticked; // 0-based rows the flags tick
        void (*set)(GenerationOptions&);
        bool changesNumbers = true; // differs from the defaults with the same seed
        bool listed = false;        // the exclusion list is kEndingList, given as LIST
    };
    // Every three-digit ending but one excluded: numbers must end in 123, so duplicates
    // are bound to come up.
    std::vector<std::string> kEndingList;
    // i = 7 gives "1007", cut to "007", so the endings 000 to 999 are written with their leading
    // zeros. Skipping 123 leaves 999 entries.
    for (int i = 0; i < 1000; ++i) {
        if (i != 123)
            kEndingList.push_back(std::to_string(1000 + i).substr(1));
    }
    // Every option alone first, so that a flag bound to the wrong box shows; some filters
    // reject only what another one rejects already (a triple run has fewer than four kinds
    // of digit), so combinations come after.
    const std::vector<Case> cases = {
        {{}, {}, [](GenerationOptions&) {}, false},
        {{"--allow-dupes"}, {}, [](GenerationOptions& o) { o.noDuplicates = false; }, false},
        {{"--aim4"}, {}, [](GenerationOptions& o) { o.spreadTwoDigitEndings = true; }},
        {{"--aim3"}, {}, [](GenerationOptions& o) { o.spreadThreeDigitEndings = true; }},
        {{"--hit5", "--tick", "3"}, {2}, [](GenerationOptions& o) { o.sureFifthPrize = true; }},
        {{"--statues", "--tick", "1,30,1"}, {0, 29}, [](GenerationOptions& o) { o.statueGroups = true; }},
        {{"--no-triple-run"}, {}, [](GenerationOptions& o) { o.noTripleRuns = true; }},
        {{"--no-double-run"}, {}, [](GenerationOptions& o) { o.noDoubleRuns = true; }},
        {{"--no-triple-digit"}, {}, [](GenerationOptions& o) { o.noTripleDigits = true; }},
        {{"--min-four-kinds"}, {}, [](GenerationOptions& o) { o.noFewDigitKinds = true; }},
        {{"--no-four-step"}, {}, [](GenerationOptions& o) { o.noFourSteps = true; }},
        {{"--no-leading-zero"}, {}, [](GenerationOptions& o) { o.noLeadingZero = true; }},
        {{"--no-leading-zero-run"}, {}, [](GenerationOptions& o) { o.noLeadingZeroRun = true; }},
        {{"--exclude-listed"}, {}, [](GenerationOptions& o) { o.noExcludedNumbers = true; }},
        {{"--aim4", "--hit5", "--tick", "2,5"},
         {1, 4},
         [](GenerationOptions& o) { o.spreadTwoDigitEndings = o.sureFifthPrize = true; }},
        {{"--aim3", "--allow-dupes", "--no-leading-zero"},
         {},
         [](GenerationOptions& o) {
             o.spreadThreeDigitEndings = o.noLeadingZero = true;
             // --allow-dupes is the one flag whose setter writes false, turning noDuplicates off.
             o.noDuplicates = false;
         }},
        {{"--no-double-run", "--no-four-step", "--exclude-listed", "--no-leading-zero-run"},
         {},
         [](GenerationOptions& o) {
             // Four filters at once. One of them is the exclusion filter with the six built-in
             // entries.
             o.noDoubleRuns = o.noFourSteps = o.noExcludedNumbers = o.noLeadingZeroRun = true;
         }},
        {{"--exclude-listed", "--exclusions", "LIST"},
         {},
         [](GenerationOptions& o) { o.noExcludedNumbers = true; },
         true,
         true},
        {{"--exclusions", "LIST", "--allow-dupes", "--exclude-listed"},
         {},
         [](GenerationOptions& o) {
             // These are the options of the case before plus --allow-dupes, with --exclusions
             // given ahead of --exclude-listed, so the order of options makes no difference.
             o.noExcludedNumbers = true;
             o.noDuplicates = false;
         },
         true,
         true},
        // A tick without a target option changes nothing, as in the window.
        {{"--tick", "4", "--aim4"}, {3}, [](GenerationOptions& o) { o.spreadTwoDigitEndings = true; }},
    };
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(30));
    // LIST on the command line stands for this file: the 999 endings, one per line, with CR LF.
    const auto list = folder / "list.txt";
    std::string listBytes;
    for (const std::string& entry : kEndingList)
        listBytes += entry + "\r\n";
    WriteBytes(list, listBytes);
    // Each case takes the next seed, 4712 for the first, so no two cases share a draw.
    std::uint32_t seed = 4711;
    // Tick lists are 1-based on the command line and 0-based in Case::ticked. "--tick 1,30,1"
    // ticks rows 0 and 29, and the repeated 1 counts once.
    for (const Case& c : cases) {
        ++seed;
        std::string label;
        for (const std::string& flag : c.flags)
            label += flag + " ";
        SCOPED_TRACE(label);
        const auto out = folder / "out.txt";
        // The previous case's output is removed first, so a run that writes nothing cannot pass on
        // an old file.
        std::filesystem::remove(out);
        std::vector<std::string> args = {"generate",   roster.string(), "-o",
                                         out.string(), "--seed",        std::to_string(seed)};
        for (const std::string& flag : c.flags)
            args.push_back(flag == "LIST" ? list.string() : flag);
        const Outcome outcome = RunArgs(args);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");

        GenerationOptions options;
        c.set(options);
        const EngineRun expected =
            Engine(roster, c.ticked, options, c.listed ? kEndingList : kInitialEntries, seed, folder);
        // The engine run must complete, because an aborted run has no numbers to compare with.
        ASSERT_EQ(expected.result.outcome, GenerationOutcome::Completed);
        // Three views of one result are compared: the parsed rows, the exact file bytes (CR LF and
        // CP932 names included) and the regeneration count on standard output.
        EXPECT_EQ(Load(out), expected.rows);
        EXPECT_EQ(ReadBytes(out), expected.fileBytes);
        EXPECT_EQ(outcome.out, StatusFor(expected.result.regenerations));
        // A case whose options give the same numbers as the defaults could not tell an ignored
        // flag from an applied one. So the engine run with default options and no ticks must
        // differ. Only the first two cases are exempt.
        if (c.changesNumbers) {
            EXPECT_NE(expected.fileBytes, Engine(roster, {}, {}, kInitialEntries, seed, folder).fileBytes)
                << "the case cannot tell whether its options were applied";
        }
    }
}

TEST(Cli, OptionsAfterTheRosterAndEqualsFormsReadTheSame)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(5));
    // The same run is written two ways: options before the roster with separate values, and
    // options after it in name=value form, -o= included.
    const Outcome a = RunArgs({"generate", "--seed", "77", "--hit5", "--tick", "2", roster.string(), "-o",
                               (folder / "a.txt").string()});
    const Outcome b = RunArgs({"generate", roster.string(), "--seed=77", "--tick=2",
                               "-o=" + (folder / "b.txt").string(), "--hit5"});
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    // Equal standard output and equal file bytes show that both parses gave the same seed, tick
    // and options.
    EXPECT_EQ(ReadBytes(folder / "a.txt"), ReadBytes(folder / "b.txt"));
    // The ticked row's numbers end in 0 to 9.
    const Roster rows = Load(folder / "a.txt");
    // --tick 2 ticks row 1, and with --hit5 slot s of that row ends in the digit s: slot 0 in 0
    // through slot 9 in 9. Every possible fifth-prize digit therefore ends one of its slots.
    for (int s = 0; s < kSlotCount; ++s)
        EXPECT_EQ(rows[1].orbs[static_cast<std::size_t>(s)].back(), '0' + s);
}

TEST(Cli, OutMayBeTheRosterItself)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(7));
    // Engine reads the roster before the command rewrites it. In the other order it would load the
    // generated numbers instead of the original file.
    const EngineRun expected = Engine(roster, {}, {}, kInitialEntries, 99, folder);

    const Outcome outcome = RunArgs({"generate", roster.string(), "-o", roster.string(), "--seed", "99"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // The roster rewritten in place has exactly the bytes the engine saved with the same seed.
    EXPECT_EQ(ReadBytes(roster), expected.fileBytes);
    EXPECT_EQ(outcome.out, StatusFor(expected.result.regenerations));
}

TEST(Cli, RefusedCombinationsWriteNothing)
{
    struct Case {
        std::vector<std::string> flags;
        std::string message;
    };
    // Option pairs the command refuses. In the fifth case both conflicts of --aim3 are listed as
    // "--aim4, --exclude-listed", which is not the order they were typed.
    const std::vector<Case> cases = {
        {{"--aim3", "--aim4"}, "--aim3 cannot be combined with --aim4"},
        {{"--no-triple-run", "--aim3"}, "--aim3 cannot be combined with --no-triple-run"},
        {{"--aim3", "--no-double-run"}, "--aim3 cannot be combined with --no-double-run"},
        {{"--aim3", "--no-triple-digit"}, "--aim3 cannot be combined with --no-triple-digit"},
        {{"--aim3", "--exclude-listed", "--aim4"}, "--aim3 cannot be combined with --aim4, --exclude-listed"},
        {{"--no-leading-zero", "--no-leading-zero-run"},
         "--no-leading-zero cannot be combined with --no-leading-zero-run"},
        {{"--hit5", "--statues", "--tick", "1"},
         "「５等が欲しい」と「像が欲しい」はどちらか片方のみを指定してください"},
    };
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    const std::string before = RosterBytes(4);
    WriteBytes(roster, before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each refusal is tried twice: with a separate output file and with the roster itself as
        // output. Nothing may be written in either case.
        for (const auto& out : {folder / "out.txt", roster}) {
            std::vector<std::string> args = {"generate", roster.string(), "-o", out.string(), "--seed", "1"};
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            const Outcome outcome = RunArgs(args);
            // A refused combination exits 2, like any other wrong usage.
            EXPECT_EQ(outcome.code, 2);
            EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
            EXPECT_EQ(outcome.out, "");
            EXPECT_FALSE(std::filesystem::exists(folder / "out.txt"));
            EXPECT_EQ(ReadBytes(roster), before);
        }
    }
}

TEST(Cli, BadUsageIsExitTwoAndWritesNothing)
{
    TempFolder folder;
    const std::string roster = (folder / "roster.txt").string();
    const std::string out = (folder / "out.txt").string();
    WriteBytes(roster, RosterBytes(12));
    // Every command line here must exit 2. --seed fails on a minus sign, on 4294967296 (one past
    // the largest 32-bit value), on trailing letters, on an empty value and on a second --seed.
    // --tick fails below 1, above the 12 rows, on an empty item, on a trailing comma, on a word
    // and on a value too long for any integer. The last cases give commands options they lack:
    // --tick to check, -o and --third to nearpin, and a roster or --codes to draw.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", roster},
        {"generate", roster},                                // no -o
        {"generate", "-o", out},                             // no roster
        {"generate", roster, roster, "-o", out},             // two rosters
        {"generate", roster, "-o"},                          // -o without its value
        {"generate", roster, "-o", out, "--bogus"},          //
        {"generate", roster, "-o", out, "--aim4=1"},         // a switch takes no value
        {"generate", roster, "-o", out, "--first", "12345"}, // not an option of generate
        {"generate", roster, "-o", out, "--seed", "-1"},
        {"generate", roster, "-o", out, "--seed", "4294967296"},
        {"generate", roster, "-o", out, "--seed", "12x"},
        {"generate", roster, "-o", out, "--seed", ""},
        {"generate", roster, "-o", out, "--seed", "1", "--seed", "2"},
        {"generate", roster, "-o", out, "--tick", "0"},
        {"generate", roster, "-o", out, "--tick", "13"},
        {"generate", roster, "-o", out, "--tick", "1,,2"},
        {"generate", roster, "-o", out, "--tick", "2,"},
        {"generate", roster, "-o", out, "--tick", ""},
        {"generate", roster, "-o", out, "--tick", "one"},
        {"generate", roster, "-o", out, "--tick", "99999999999999999999999"},
        {"check", roster, "--first", "12345", "--second", "2345", "--third", "345", "--fourth", "45",
         "--fifth", "5", "--tick", "1"},
        {"nearpin", roster, "--first", "12345", "--second", "2345", "-o", out},
        {"nearpin", roster, "--first", "12345", "--second", "2345", "--third", "345"},
        {"draw", roster},
        {"draw", "--codes"},
        {"draw", "--", "--version"}, // after "--" it is no option
    };
    for (const auto& args : cases) {
        std::string label;
        for (const std::string& arg : args)
            label += "[" + arg + "]";
        SCOPED_TRACE(label);
        const Outcome outcome = RunArgs(args);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("pykora-cli: "), std::string::npos);
        // No case may create OUT, not even one that names it with -o.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(Cli, FilesThatCannotBeReadOrWrittenAreExitOne)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(3));
    const auto out = folder / "out.txt";
    // Runs generate with seed 5 from one path to another, with any extra arguments appended.
    const auto gen = [&](const std::filesystem::path& from, const std::filesystem::path& to,
                         std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"generate", from.string(), "-o", to.string(), "--seed", "5"};
        args.insert(args.end(), more.begin(), more.end());
        return RunArgs(args);
    };

    // A missing roster gives exit 1 and two prefixed lines: the file on the first, the reason on
    // the second.
    Outcome o = gen(folder / "missing.txt", out);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "pykora-cli: cannot read the file " + (folder / "missing.txt").string() +
                         "\npykora-cli: no such file\n");

    o = gen(folder.path(), out); // a folder is no roster
    EXPECT_EQ(o.code, 1);

    const auto unreadable = UnreadableFile(folder);
    o = gen(unreadable, out);
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find(unreadable.string()), std::string::npos) << o.err;

    // A missing list named by --exclusions is a file error (exit 1) whose message names the list,
    // not a usage error.
    o = gen(roster, out, {"--exclude-listed", "--exclusions", (folder / "nolist.txt").string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("nolist.txt"), std::string::npos) << o.err;

    o = gen(roster, folder.path()); // OUT is a folder
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "pykora-cli: cannot write the file " + folder.path().string() +
                         "\npykora-cli: it is a folder, not a file\n");
    // The folder given as OUT is still a folder afterwards, so it was neither removed nor replaced
    // by a file.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));

    // Missing parent folders are not created and the run exits 1. out.txt, which no call in this
    // test writes, still does not exist.
    o = gen(roster, folder / "no" / "such" / "folder.txt");
    EXPECT_EQ(o.code, 1);
    EXPECT_FALSE(std::filesystem::exists(out));

    // check and nearpin with a missing roster exit 1 before printing any summary.
    o = RunArgs({"check", (folder / "missing.txt").string(), "--first", "12345", "--second", "2345",
                 "--third", "345", "--fourth", "45", "--fifth", "5"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    o = RunArgs({"nearpin", (folder / "missing.txt").string(), "--first", "12345", "--second", "2345"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
}

TEST(Cli, AFailedWriteLeavesTheOldFileWhole)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    const std::string before = RosterBytes(3);
    WriteBytes(roster, before);
    const auto hits = folder / "hits.txt";
    WriteBytes(hits, "old");
    // The roster and the old hit file are made unwritable. Where that cannot be done the test is
    // skipped, not failed.
    UnwritableFile lockedRoster(roster);
    UnwritableFile lockedHits(hits);
    if (!lockedRoster.ok() || !lockedHits.ok())
        GTEST_SKIP() << "cannot lock a file here";

    // Writing the roster over itself fails with the permission reason, and the roster keeps its
    // bytes.
    Outcome o = RunArgs({"generate", roster.string(), "-o", roster.string(), "--seed", "1"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "pykora-cli: cannot write the file " + PathText(roster) +
                         "\npykora-cli: permission denied: you may not write to the file\n");
    EXPECT_EQ(ReadBytes(roster), before);

    // The locked roster can still be read; only writing the hit file fails. Standard output gets
    // no summary, and hits.txt keeps "old".
    o = RunArgs({"check", roster.string(), "--first", "12345", "--second", "2345", "--third", "345",
                 "--fourth", "45", "--fifth", "5", "-o", hits.string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadBytes(hits), "old");
}

#ifndef _WIN32
namespace {

// RunArgs as a user without special rights (see AsUnprivilegedUser), with dataHome as
// $XDG_DATA_HOME: root runs it in a child process that hands the outcome back through a pipe.
Outcome RunArgsAsUnprivilegedUser(const std::vector<std::string>& args, const std::filesystem::path& dataHome,
                                  const CliEnvironment& environment = {})
{
    // A pipe carries the child's outcome back. The child writes the code, standard output and
    // standard error joined by NUL bytes, and the parent reads until the end.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    // Only the child changes its user and environment. The test process keeps its rights and its
    // own XDG_DATA_HOME for later cases.
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Supplementary groups go first, then the group, then the user, because once the user id
        // is dropped the process may no longer change its groups. A failed drop ends the child
        // with 90. Only root drops its rights; any other user runs the command as itself.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0))
            _exit(90);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        const Outcome o = RunArgs(args, environment);
        const std::string told = std::to_string(o.code) + '\0' + o.out + '\0' + o.err;
        // _exit skips exit handlers and static destructors, so the forked copy of the test program
        // does not run the parent's teardown a second time. Exit 91 means the pipe took less than
        // the whole message.
        _exit(::write(pipeEnds[1], told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 0 : 91);
    }
    ::close(pipeEnds[1]);
    std::string told;
    char buffer[4096];
    // read returns 0 only once every write end is closed: the parent closed its own just above,
    // and the child's closes at its _exit.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t first = told.find('\0');
    const std::size_t second = first == std::string::npos ? first : told.find('\0', first + 1);
    // A child that was killed, exited with 90 or 91, or sent a message without both NUL separators
    // makes this throw instead of return.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || second == std::string::npos)
        throw std::runtime_error("the run as another user did not report back");
    // For "1\0\0pykora-cli: x\n", first is 1 and second is 2. That gives code 1, an empty standard
    // output and the standard error "pykora-cli: x\n".
    return {std::stoi(told.substr(0, first)), told.substr(first + 1, second - first - 1), told.substr(second + 1)};
}

// The bytes of each entry in folder. With the error_code form, a folder that does not exist ends
// the loop at once, so the result is an empty vector instead of an exception.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> contents;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        contents.push_back(ReadBytes(entry.path()));
    return contents;
}

} // namespace

TEST(Cli, ARosterInAFolderThatTakesNoNewFile)
{
    // The roster belongs to the user, its folder does not: generate writes it in place,
    // keeping the old roster in the data folder's recovery copies first, or says why not.
    enum Disk { Room, Full };
    enum Data { Usable, IsAFile };
    struct Case {
        const char* what;
        Disk disk;
        Data data;
        int code;
        bool kept; // a recovery copy holds the old roster
    };
    // Only room on the disk together with a usable data folder succeeds. A data folder that cannot
    // hold a copy, or a full disk, must fail with exit 1 and leave no copy.
    const Case cases[] = {
        {"room and a data folder: rewritten in place", Room, Usable, 0, true},
        {"no recovery copy can be kept", Room, IsAFile, 1, false},
        {"full disk", Full, Usable, 1, false},
    };
    // Rows without numbers get them, which takes the roster past one block of the disk.
    const int rows = 70;
    const std::string before = RosterBytes(rows);
    std::string after;
    std::string status; // what generate prints when it saved
    {
        // A run into a separate file with the same seed gives the bytes and the status line that
        // the in-place rewrite must produce.
        TempFolder scratch;
        WriteBytes(scratch / "in.txt", before);
        const Outcome o = RunArgs(
            {"generate", (scratch / "in.txt").string(), "-o", (scratch / "out.txt").string(), "--seed", "7"});
        ASSERT_EQ(o.code, 0);
        after = ReadBytes(scratch / "out.txt");
        status = o.out;
    }
    // The rewritten roster must reach past the last 4096-byte block of the old one, so writing it
    // takes at least one block the old file does not have.
    ASSERT_GT(after.size() / 4096, before.size() / 4096);

    for (const Case& c : cases)
    for (const cli::Language language : {cli::Language::English, cli::Language::Japanese}) {
        const bool japanese = language == cli::Language::Japanese;
        SCOPED_TRACE(std::string(c.what) + (japanese ? ", ja" : ", en"));
        TempFolder folder;
        std::filesystem::path dir = folder / "d";
#ifdef __linux__
        std::optional<TinyDisk> disk;
        if (c.disk == Full) {
            // On Linux the Full case puts the roster on a freshly mounted 64 KiB tmpfs. Where
            // mounting fails, that pair is reported as skipped and the loop continues.
            disk.emplace(folder / "disk", "size=64k");
            if (!disk->ok()) {
                std::cout << "SKIPPED " << c.what << ": no tmpfs can be mounted here\n";
                continue;
            }
            dir = disk->path() / "d";
        }
#else
        // Off Linux the Full case is left out.
        if (c.disk == Full)
            continue;
#endif
        std::filesystem::create_directory(dir);
        const std::filesystem::path roster = dir / "CharList.txt";
        WriteBytes(roster, before);
        GiveToUnprivilegedUser(roster);
        // Root's folder, or a read-only one of the user's.
        ASSERT_EQ(::chmod(dir.c_str(), geteuid() == 0 ? 0755 : 0555), 0);
        const std::filesystem::path dataHome = folder / "data";
        std::filesystem::create_directory(dataHome);
        GiveToUnprivilegedUser(dataHome);
        // A plain file named Pykora in the data folder means no recovery folder can be made
        // beneath it.
        if (c.data == IsAFile)
            WriteBytes(dataHome / "Pykora", "mine");
#ifdef __linux__
        if (c.disk == Full)
            disk->FillBlocks();
#endif

        CliEnvironment environment;
        environment.language = language;
        // OUT is the roster itself, so the file has to be rewritten in place.
        const Outcome o = RunArgsAsUnprivilegedUser(
            {"generate", roster.string(), "-o", roster.string(), "--seed", "7"}, dataHome, environment);

        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(o.code, c.code);
        // The status line appears only when the rewrite succeeded. On failure the roster keeps its
        // old bytes.
        EXPECT_EQ(o.out, c.code == 0 ? status : "");
        EXPECT_EQ(ReadBytes(roster), c.code == 0 ? after : before);
        const std::filesystem::path recovery = dataHome / "Pykora" / "recovery";
        // Only the successful case leaves a copy, one file holding the old roster. The failures
        // leave none, and a recovery folder that was never made counts as empty.
        EXPECT_EQ(FilesIn(recovery), c.kept ? std::vector<std::string>{before} : std::vector<std::string>{});
        // The file, then why on a line of its own, in the messages' language: the window's
        // words in Japanese.
        const std::string created = japanese ? "pykora-cli: ファイル " + roster.string() + " を作成できません\n"
                                             : "pykora-cli: cannot write the file " + roster.string() + "\n";
        // The second line of standard error depends on the case: the no-recovery-copy reason for
        // IsAFile, the no-space reason for Full, and no standard error at all on success.
        if (c.data == IsAFile)
            EXPECT_EQ(o.err, created + "pykora-cli: " +
                                 (japanese ? messages::NoRecoveryCopy(recovery.string())
                                           : "the folder takes no new file, so the file would have been rewritten "
                                             "in place, but no copy of its old contents could be kept in " +
                                                 recovery.string() + "; nothing was written (the file is as it was)") +
                                 "\n");
        else if (c.disk == Full)
            EXPECT_EQ(o.err, created + "pykora-cli: " +
                                 (japanese ? std::string(messages::kNoSpace) : "no space left on the disk") + "\n");
        else
            EXPECT_EQ(o.err, "");
    }
}
#endif

#ifndef _WIN32
// What the user may not write: a read-only file, a folder that takes no new file. The file,
// then why, in the messages' language; the file stays as it was.
TEST(Cli, AWriteTheUserMayNotMakeSaysWhy)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(3));
    GiveToUnprivilegedUser(roster);
    // The user's own folder, and a read-only file of theirs in it (mode 444).
    const auto mine = folder / "mine";
    std::filesystem::create_directory(mine);
    GiveToUnprivilegedUser(mine);
    const auto readOnly = mine / "ro.txt";
    WriteBytes(readOnly, "old");
    GiveToUnprivilegedUser(readOnly);
    // Mode 0444 makes the file read-only for everyone, its owner included.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // Root's folder, or one of the user's that is read-only, with no file of that name yet.
    const auto closed = folder / "closed";
    std::filesystem::create_directory(closed);
    ASSERT_EQ(::chmod(closed.c_str(), geteuid() == 0 ? 0755 : 0555), 0);
    const auto fresh = closed / "new.txt";
    const auto dataHome = folder / "data";
    std::filesystem::create_directory(dataHome);
    GiveToUnprivilegedUser(dataHome);

    struct Case {
        std::filesystem::path out;
        std::string english;
        std::string japanese;
    };
    // Each case holds the expected text in both languages: the file line, a newline, the prefix,
    // then the reason.
    const Case cases[] = {
        {readOnly, "cannot write the file " + readOnly.string() + "\npykora-cli: permission denied: you may not write to the file",
         "ファイル " + readOnly.string() + " を作成できません\npykora-cli: このファイルに書き込む権限がありません"},
        {fresh,
         "cannot write the file " + fresh.string() + "\npykora-cli: permission denied: you may not create files in the folder " +
             closed.string(),
         "ファイル " + fresh.string() + " を作成できません\npykora-cli: フォルダ " + closed.string() +
             " にファイルを作る権限がありません"},
    };
    for (const Case& c : cases) {
        for (const cli::Language language : {cli::Language::English, cli::Language::Japanese}) {
            const bool japanese = language == cli::Language::Japanese;
            SCOPED_TRACE(c.out.string() + (japanese ? ", ja" : ", en"));
            CliEnvironment environment;
            environment.language = language;
            // Each output is tried with generate and with check -o, and both must fail with the
            // same two lines.
            for (const std::vector<std::string>& args :
                 {std::vector<std::string>{"generate", roster.string(), "-o", c.out.string(), "--seed", "1"},
                  {"check", roster.string(), "--first", "12345", "--second", "2345", "--third", "345", "--fourth",
                   "45", "--fifth", "5", "-o", c.out.string()}}) {
                // Root would get past the permission bits that make these writes fail, so the run
                // is made as the unprivileged user.
                const Outcome o = RunArgsAsUnprivilegedUser(args, dataHome, environment);
                EXPECT_EQ(o.code, 1) << args.front();
                EXPECT_EQ(o.out, "") << args.front();
                EXPECT_EQ(o.err, "pykora-cli: " + (japanese ? c.japanese : c.english) + "\n") << args.front();
            }
        }
    }
    // After every run the read-only file still holds "old", and no file has appeared in the closed
    // folder.
    EXPECT_EQ(ReadBytes(readOnly), "old");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    ::chmod(closed.c_str(), 0755);
}
#endif

// Whatever a save failed with, pykora-cli names the file and says why, every line in the
// messages' language; a rewrite in place that failed midway says where the old contents are.
TEST(Cli, EveryWriteFailureHasItsReasonInBothLanguages)
{
    TempFolder folder;
    const std::filesystem::path path = folder / "out.txt";
    // The path as the messages print it, through PathText.
    const std::string shown = PathText(path);
    // True only when every byte is printable ASCII. A byte of a multibyte character fails whether
    // char is signed (negative) or unsigned (above 0x7E).
    const auto ascii = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    };
    // Every CreateFailure value from 0 up to System is tried, each with no copy, with a restored
    // copy, and with a copy where the file may be damaged.
    for (int kind = 0; kind <= static_cast<int>(CreateFailure::System); ++kind) {
        for (const int copy : {0, 1, 2}) { // no copy; the file restored; the file maybe damaged
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(copy));
            CreateProblem problem;
            problem.failure = static_cast<CreateFailure>(kind);
            // Fixed system error fields, so every kind that reports them has something to report.
            problem.systemError = 1234;
            problem.systemText = "Something went wrong";
            problem.recoveryFolder = folder / "recovery";
            // copy 1 sets fileRestored; copy 2 leaves it false.
            if (copy > 0) {
                problem.recoveryCopy = folder / "recovery" / "copy.txt";
                problem.fileRestored = copy == 1;
            }
            const FileCreateError error(path, problem);
            const std::vector<std::string> english = Lines(cli::WriteFailureText(error, cli::Language::English));
            const std::vector<std::string> japanese = Lines(cli::WriteFailureText(error, cli::Language::Japanese));
            // Two lines without a recovery copy (the file, the reason) and three with one (plus
            // where the old contents are).
            ASSERT_EQ(english.size(), copy > 0 ? 3u : 2u);
            ASSERT_EQ(japanese.size(), english.size());
            EXPECT_EQ(english[0], "cannot write the file " + shown);
            EXPECT_EQ(japanese[0], "ファイル " + shown + " を作成できません");
            // Past the first line, English lines must be non-empty printable ASCII and Japanese
            // lines must hold a non-ASCII byte, so no reason falls back to the other language.
            for (std::size_t i = 1; i < english.size(); ++i) {
                EXPECT_FALSE(english[i].empty());
                EXPECT_TRUE(ascii(english[i])) << english[i];
                EXPECT_FALSE(ascii(japanese[i])) << japanese[i];
            }
            // The third line names the copy in English. In Japanese it is exactly OldContentsKept
            // with the restored flag.
            if (copy > 0) {
                EXPECT_NE(english[2].find(PathText(problem.recoveryCopy)), std::string::npos) << english[2];
                EXPECT_EQ(japanese[2], messages::OldContentsKept(PathText(problem.recoveryCopy), copy == 1));
            }
        }
    }
}

TEST(Cli, StatuePlacementAbortIsExitThreeAndWritesNothing)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    const std::string before = RosterBytes(1);
    WriteBytes(roster, before);
    // One character with ten distinct endings: with this seed no group digit qualifies.
    const EngineRun engine = Engine(
        roster, {0},
        [] {
            GenerationOptions o;
            o.spreadTwoDigitEndings = o.statueGroups = true;
            return o;
        }(),
        kInitialEntries, 3, folder);
    // The engine itself must abort with seed 3, or the command's exit 3 below would have nothing
    // to match.
    ASSERT_EQ(engine.result.outcome, GenerationOutcome::Aborted);

    // Neither output may change: the separate file must not appear and the roster keeps its bytes.
    for (const auto& out : {folder / "out.txt", roster}) {
        const Outcome o = RunArgs({"generate", roster.string(), "-o", out.string(), "--seed", "3",
                                   "--statues", "--aim4", "--tick", "1"});
        // Exit 3 marks an aborted placement, apart from usage errors (2) and file errors (1).
        EXPECT_EQ(o.code, 3);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "pykora-cli: 「像が欲しい」の数値取得に失敗したような気がするから中断\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "out.txt"));
        EXPECT_EQ(ReadBytes(roster), before);
    }
}

TEST(Cli, ExclusionListSources)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(40));
    const auto programFolder = folder / "bin";
    std::filesystem::create_directories(programFolder);
    // The program folder is bin, made empty here, so the eliminate.txt beside the program is
    // whatever the test writes there.
    const CliEnvironment environment{programFolder};
    GenerationOptions oldPom;
    // Only the exclusion filter is on, so the list in force is the only thing that changes the
    // numbers.
    oldPom.noExcludedNumbers = true;
    const std::uint32_t seed = 2024;

    // Standard output followed by the written file, compared with Engine's status line followed by
    // its bytes.
    const auto generate = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"generate", roster.string(),     "-o", (folder / "out.txt").string(),
                                         "--seed",   std::to_string(seed)};
        args.insert(args.end(), more.begin(), more.end());
        const Outcome o = RunArgs(args, environment);
        EXPECT_EQ(o.code, 0) << o.err;
        return o.out + ReadBytes(folder / "out.txt");
    };
    const auto engine = [&](const std::vector<std::string>& entries) {
        const EngineRun run = Engine(roster, {}, oldPom, entries, seed, folder);
        return StatusFor(run.result.regenerations) + run.fileBytes;
    };
    // The six built-in entries must make a difference with this roster and seed.
    ASSERT_NE(engine(kInitialEntries), engine({}));

    // What a run says on standard error about "eliminate.txt".
    const auto notice = [&] {
        // This run passes no --seed and only its standard error is kept. It overwrites out.txt
        // each time.
        return RunArgs({"generate", roster.string(), "-o", (folder / "out.txt").string(), "--exclude-listed"},
                       environment)
            .err;
    };

    // No file beside the program: the built-in entries.
    EXPECT_EQ(generate({"--exclude-listed"}), engine(kInitialEntries));
    EXPECT_EQ(notice(), "");
    // A file of zero bytes applies nothing either, and the run says so as the window does.
    const auto eliminate = programFolder / "eliminate.txt";
    WriteBytes(eliminate, "");
    EXPECT_EQ(generate({"--exclude-listed"}), engine(kInitialEntries));
    EXPECT_EQ(notice(), "pykora-cli: 除外リスト " + eliminate.string() + " は空のファイルです。初期の除外番号6件を使います\n");
    // A file with lines, none of them valid, empties the list.
    WriteBytes(eliminate, "12(x)\r\n\r\n 800\r\n");
    // "12(x)" has two digits, the blank line has none, and " 800" begins with a blank. No line
    // qualifies, so nothing is excluded, unlike the zero-byte file, which falls back to the
    // built-in six.
    EXPECT_EQ(generate({"--exclude-listed"}), engine({}));
    EXPECT_EQ(notice(), "pykora-cli: 除外リスト " + eliminate.string() +
                            " には3〜5桁の数字で始まる行がありません。除外する番号はありません\n");
    // Its valid lines are the list; comments are dropped.
    std::string all;
    // All 1000 endings from 000 to 999, each followed by a bracketed comment. With every ending
    // excluded the status reports 40 × 10 × 1000 = 400000 regenerations, a thousand for each of
    // the 400 slots.
    for (int i = 0; i < 1000; ++i)
        all += std::to_string(1000 + i).substr(1) + "(\x83\x4c)\r\n";
    WriteBytes(eliminate, all);
    const Outcome everything = RunArgs(
        {"generate", roster.string(), "-o", (folder / "out.txt").string(), "--exclude-listed"}, environment);
    EXPECT_EQ(everything.out, StatusFor(40 * 10 * 1000));
    EXPECT_EQ(everything.err, "");
    // An explicit file wins over the one beside the program, read by the same rules.
    WriteBytes(folder / "list.txt", "800\n379(old)\n12\n");
    // LF line ends are read too. "379(old)" gives 379, and "12" has only two digits and is
    // dropped, leaving 800 and 379.
    EXPECT_EQ(generate({"--exclude-listed", "--exclusions", (folder / "list.txt").string()}),
              engine({"800", "379"}));
    // A file named on the command line that puts no entry in force is a mistake: refused,
    // with or without --exclude-listed, and nothing written.
    WriteBytes(folder / "empty.txt", "");
    WriteBytes(folder / "words.txt", "hello\r\nworld\r\n");
    // The length argument keeps the embedded NUL bytes, where a C string would stop at the first
    // one. The file opens with an ELF header and still contains a valid line, 800, which does not
    // make it acceptable.
    WriteBytes(folder / "program.bin", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\n", 11) + "800\n");
    for (const char* name : {"empty.txt", "words.txt", "program.bin"}) {
        for (const bool listed : {true, false}) {
            SCOPED_TRACE(std::string(name) + (listed ? " --exclude-listed" : ""));
            std::vector<std::string> args = {"generate", roster.string(), "-o", (folder / "refused.txt").string(),
                                             "--exclusions", (folder / name).string()};
            if (listed)
                args.push_back("--exclude-listed");
            const Outcome o = RunArgs(args, environment);
            EXPECT_EQ(o.code, 1);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err.rfind("pykora-cli: --exclusions: ", 0), 0u) << o.err;
            EXPECT_NE(o.err.find((folder / name).string()), std::string::npos) << o.err;
            EXPECT_FALSE(std::filesystem::exists(folder / "refused.txt"));
        }
    }
}

TEST(Cli, RosterOverTheLimitGoesOnWithTheFirstHundred)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(103));
    // Of 103 rows, the first hundred are read and generated; the rest are not in the output.
    const Outcome o = RunArgs(
        {"generate", roster.string(), "-o", (folder / "out.txt").string(), "--seed", "8", "--allow-dupes"});
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(o.err, "pykora-cli: キャラデータが１００人を超えています（リミットオーバー）\n"
                     "１００人目以降の読み込みをスキップします\n");
    GenerationOptions options;
    options.noDuplicates = false;
    const EngineRun expected = Engine(roster, {}, options, kInitialEntries, 8, folder);
    // Engine's own loading also stops at a hundred rows.
    ASSERT_EQ(expected.rows.size(), 100u);
    EXPECT_EQ(Load(folder / "out.txt"), expected.rows);
}

// Loading stops at the hundredth character, so writing the roster back over the file it was
// cut from would drop the rest: refused, by whatever name the file is given, with the count
// and the way out in the message. Any other output, and a roster that was not cut, are
// written as before.
TEST(Cli, ARosterCutAtTheLimitIsNeverWrittenOverItsFile)
{
    using pykora::cli::Language;
    TempFolder folder;
    const auto roster = folder / "r150.txt";
    const std::string bytes = RosterBytes(150);
    WriteBytes(roster, bytes);
    std::filesystem::create_directory(folder / "sub");
    // Names for one file: itself, a path through sub/.., a hard link where the file system allows
    // one, and a symbolic link outside Windows.
    std::vector<std::string> sameFile = {roster.string(), (folder / "sub" / ".." / "r150.txt").string()};
    std::error_code ec;
    // With the error_code form, a file system that refuses hard links just leaves that name out
    // instead of throwing.
    std::filesystem::create_hard_link(roster, folder / "hard.txt", ec);
    if (!ec)
        sameFile.push_back((folder / "hard.txt").string());
#ifndef _WIN32
    std::filesystem::create_symlink(roster, folder / "link.txt");
    sameFile.push_back((folder / "link.txt").string());
#endif
    for (const std::string& out : sameFile) {
        for (const Language language : {Language::English, Language::Japanese}) {
            const bool japanese = language == Language::Japanese;
            SCOPED_TRACE(out + (japanese ? " ja" : " en"));
            CliEnvironment environment;
            environment.language = language;
            const Outcome o = RunArgs({"generate", roster.string(), "-o", out, "--seed", "1"}, environment);
            // Any non-zero code passes here; what matters is the message and the unchanged roster.
            EXPECT_NE(o.code, 0);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err.rfind("pykora-cli: " + std::string(messages::kOverLimit) + "\n", 0), 0u) << o.err;
            // 150 characters were read as 100, so 150 − 100 = 50 are left unread. The message also
            // suggests -o with another name.
            for (const char* words : japanese ? std::vector<const char*>{"150 人", "残りの 50 人", "-o 別の名前.txt"}
                                              : std::vector<const char*>{"150 characters", "the other 50",
                                                                         "-o OTHER.txt"})
                EXPECT_NE(o.err.find(words), std::string::npos) << words << "\n" << o.err;
            EXPECT_EQ(ReadBytes(roster), bytes);
        }
    }

    // Elsewhere, standard output included, the first hundred are written; the file stays.
    const Outcome elsewhere =
        RunArgs({"generate", roster.string(), "-o", (folder / "first100.txt").string(), "--seed", "1"});
    EXPECT_EQ(elsewhere.code, 0) << elsewhere.err;
    EXPECT_EQ(Load(folder / "first100.txt").size(), 100u);
    // -o - counts as elsewhere: 100 roster lines on standard output.
    const Outcome piped = RunArgs({"generate", roster.string(), "-o", "-", "--seed", "1"});
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(Lines(piped.out).size(), 100u);
    EXPECT_EQ(ReadBytes(roster), bytes);

    // A roster of exactly a hundred goes over itself, as any roster within the limit.
    WriteBytes(roster, RosterBytes(100));
    const Outcome full = RunArgs({"generate", roster.string(), "-o", roster.string(), "--seed", "1"});
    EXPECT_EQ(full.code, 0) << full.err;
    EXPECT_EQ(full.err, "");
    // The bytes change because empty slots got numbers, and the file still loads as 100 rows.
    EXPECT_NE(ReadBytes(roster), RosterBytes(100));
    EXPECT_EQ(Load(roster).size(), 100u);
}

// The check's own output read back as a roster would make its heading a character and write
// over the results: every command refuses it, and the file stays as it was.
TEST(Cli, AHitResultFileIsNoRoster)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(5));
    const auto hits = (folder / "hits.txt").string();
    const std::vector<std::string> numbers = {"--first", "12345", "--second", "2345"};
    std::vector<std::string> check = {"check", roster.string(), "-o", hits, "--third", "345", "--fourth", "05",
                                      "--fifth", "0"};
    check.insert(check.end(), numbers.begin(), numbers.end());
    // A real hit-result file is made first with check.
    ASSERT_EQ(RunArgs(check).code, 0);
    const std::string written = ReadBytes(hits);

    std::vector<std::string> checkHits = {"check", hits, "-o", (folder / "again.txt").string(), "--third", "345",
                                          "--fourth", "05", "--fifth", "0"};
    checkHits.insert(checkHits.end(), numbers.begin(), numbers.end());
    std::vector<std::string> nearPin = {"nearpin", hits};
    nearPin.insert(nearPin.end(), numbers.begin(), numbers.end());
    // Every command is given that file as its roster, generate even with the same file as output.
    const std::vector<std::vector<std::string>> commands = {
        {"generate", hits, "-o", hits, "--seed", "1"}, checkHits, nearPin, {"stats", hits}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        const Outcome o = RunArgs(args);
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.out, "");
        // Each command gets the same message and exit 1. The file keeps its bytes, and again.txt
        // is never made.
        EXPECT_EQ(o.err, "pykora-cli: " + hits +
                             " is a hit-result file (written by 当選結果保存 or 'pykora-cli check -o'), not a roster file\n");
        EXPECT_EQ(ReadBytes(hits), written);
        EXPECT_FALSE(std::filesystem::exists(folder / "again.txt"));
    }
}

namespace {

// The golden roster of the hit-result file in tests/data: every rank, empty, blank, short
// and long slots, CP932 names (one with the trail byte 0x5C).
std::string GoldenRosterBytes()
{
    // In the second row the first slot is empty and the second is a single blank, two different
    // cases for the loader.
    return "\x97\x45\x8e\xd2\t99999\t11117\t99999\t22678\t99999\t99999\t33337\t99999\t99999\t99999\r\n"
           "Bob\t\t \t1234\t123456\t99999\t99998\t00001\t5\t05\t2345\r\n"
           "\x95\x5c\xc3\xbd\xc4\t12345\t92345\t42345\t00005\t12340\t11105\t11150\t12345\t99999\t99999\r\n";
}

} // namespace

TEST(Cli, CheckPrintsTheSummaryCodesAndWritesTheHitFile)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, GoldenRosterBytes());
    const auto hits = folder / "hits.txt";
    // The third and fifth prizes are given two numbers each, separated by commas.
    const std::vector<std::string> numbers = {"--first", "12345",    "--second", "2345",    "--third",
                                              "345,678", "--fourth", "05",       "--fifth", "0,7"};

    std::vector<std::string> args = {"check", roster.string(), "-o", hits.string()};
    args.insert(args.end(), numbers.begin(), numbers.end());
    Outcome o = RunArgs(args);
    ASSERT_EQ(o.code, 0) << o.err;
    // Counts per rank: two 1st, two 2nd, one 3rd, two 4th and four 5th prizes.
    EXPECT_EQ(o.out, "１等：2 本、２等：2 本、３等：1 本、４等：2 本、５等：4 本 当選しました。\n");
    EXPECT_EQ(ReadBytes(hits), ReadBytes(TestData("hit_results.txt")));

    // --codes adds one line per row with the rank each slot won, 0 for none. Row 0: 11117 and
    // 33337 end in 7 (5th), and 22678 ends in 678 (3rd). Row 2: 12345 scores 1 although it also
    // ends in 2345, so each slot takes its highest rank.
    args.push_back("--codes");
    // The hit file is removed so that the exists check shows the run with --codes wrote it again.
    std::filesystem::remove(hits);
    o = RunArgs(args);
    ASSERT_EQ(o.code, 0) << o.err;
    // Row 1 scores all zeros. Its slots not of five digits never win, even 05 and 2345, which
    // equal winning numbers.
    EXPECT_EQ(o.out, "１等：2 本、２等：2 本、３等：1 本、４等：2 本、５等：4 本 当選しました。\n"
                     "0\t5\t0\t3\t0\t0\t5\t0\t0\t0\n"
                     "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
                     "1\t2\t2\t4\t5\t4\t5\t1\t0\t0\n");
    EXPECT_TRUE(std::filesystem::exists(hits));

    // An empty roster: five zeros and no code lines.
    WriteBytes(roster, "");
    // check without -o writes no file.
    args = {"check", roster.string(), "--codes"};
    args.insert(args.end(), numbers.begin(), numbers.end());
    o = RunArgs(args);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.out, "１等：0 本、２等：0 本、３等：0 本、４等：0 本、５等：0 本 当選しました。\n");
}

// Text pasted into the window's boxes may hold blanks, which separate numbers like commas;
// the command line takes the same texts and gives the same result as the comma forms.
TEST(Cli, BlanksSeparateWinningNumbersLikeCommas)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, GoldenRosterBytes());
    // Boxes map in order to --first through --fifth, so fewer boxes give fewer options.
    auto check = [&](const std::vector<std::string>& boxes) {
        std::vector<std::string> args = {"check", roster.string(), "--codes"};
        const char* const names[] = {"--first", "--second", "--third", "--fourth", "--fifth"};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            args.push_back(names[i]);
            args.push_back(boxes[i]);
        }
        return RunArgs(args);
    };
    // The comma-only form is the reference output.
    const Outcome commas = check({"12345", "2345,9999", "345,678", "05,77", "0,7"});
    ASSERT_EQ(commas.code, 0) << commas.err;
    // Blanks, tabs, trailing separators and blanks around a number all read like commas, so each
    // list must print the same summary and codes as the reference.
    const std::vector<std::vector<std::string>> pasted = {
        {"12345", "2345 9999", "345 678", "05 77", "0 7"},
        {"12345", "2345, 9999", "345 ,678", " 05\t77 ", "0\t\t7"},
        {"12345", "2345 9999,", "  345   678", "05,77", "0 7 "},
        // Full-width digits, commas and spaces, as copied from a web page, and blanks around.
        {" 12345 ", "２３４５，９９９９", "３４５　６７８", "\u3000０５ ７７", "０,７"},
        {"１２３４５", "2345 9999", "345,678", "05,77", "0,7"},
    };
    for (const std::vector<std::string>& boxes : pasted) {
        const Outcome o = check(boxes);
        EXPECT_EQ(o.code, 0) << boxes[1] << " | " << o.err;
        EXPECT_EQ(o.out, commas.out) << boxes[1];
    }
}

TEST(Cli, InvalidWinningNumbersAreTheWindowsMessage)
{
    // Each list is wrong in one way. The faults are a missing box, a wrong digit count (1234,
    // 123456, full-width １２３４), a letter, a sign, or an empty item inside (2345,,6789) or first
    // (,2345). Others are a blank splitting 2345 678 into a three-digit second number, 1 2345
    // split into two short numbers, an empty fifth, or a two-digit fifth.
    const std::vector<std::vector<std::string>> checks = {
        {"--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5"}, // no --first
        {"--first", "1234", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "123456", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "12a45", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "-0009", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "12345", "--second", "234", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "12345", "--second", "2345,,6789", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "12345", "--second", ",2345", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "12345", "--second", "2345 678", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "12345", "--second", "2345", "--fourth", "45", "--fifth", "5"}, // no --third
        {"--first", "12345", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", ""},
        {"--first", "12345", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5,12"},
        {"--first", "１２３４", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5"},
        {"--first", "1 2345", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5"},
    };
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, GoldenRosterBytes());
    const auto hits = folder / "hits.txt";
    for (const auto& numbers : checks) {
        std::vector<std::string> args = {"check", roster.string(), "-o", hits.string(), "--codes"};
        args.insert(args.end(), numbers.begin(), numbers.end());
        const Outcome o = RunArgs(args);
        // Exit 2 and no hit file for every list.
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.out, "");
        // The window's message, then the option at fault on a line of its own.
        EXPECT_EQ(o.err.rfind("pykora-cli: " + kInputError + "\n", 0), 0u) << o.err;
        EXPECT_NE(o.err.find("\npykora-cli: --"), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(hits));
    }
    // nearpin needs a five-digit --first and a four-digit --second. Only the third list is valid.
    const std::vector<std::vector<std::string>> nearPins = {
        {"--first", "12345"},
        {"--first", "12345", "--second", "123"},
        {"--first", "12345", "--second", "1234,"}, // trailing comma: valid
        {"--first", "1234", "--second", "6789"},
        {"--second", "6789"},
    };
    for (std::size_t i = 0; i < nearPins.size(); ++i) {
        std::vector<std::string> args = {"nearpin", roster.string()};
        args.insert(args.end(), nearPins[i].begin(), nearPins[i].end());
        const Outcome o = RunArgs(args);
        // Index 2 is the trailing comma, which must exit 0.
        if (i == 2) {
            EXPECT_EQ(o.code, 0) << o.err;
            continue;
        }
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.out, "");
        // Here the window's message carries the near-pin suffix.
        EXPECT_EQ(o.err.rfind("pykora-cli: " + kInputError + "（ニアピンチェック）\n", 0), 0u) << o.err;
        EXPECT_NE(o.err.find("\npykora-cli: --"), std::string::npos) << o.err;
    }
}

TEST(Cli, NearPinPrintsTheSummaryAndCodes)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    // Row A holds an exact hit, near misses, a four-digit slot and an empty slot. Row B holds
    // 11111 and nine empty slots.
    WriteBytes(roster, "A\t12395\t12346\t02345\t16780\t67890\t12345\t16789\t99999\t1234\t\r\n"
                       "B\t11111\t99999\t\t\t\t\t\t\t\t\r\n");
    Outcome o = RunArgs({"nearpin", roster.string(), "--first", "12345", "--second", "6789", "--codes"});
    ASSERT_EQ(o.code, 0) << o.err;
    // In row A, 12395, 12346 and 02345 each differ from 12345 in one digit and score 1. 16780 ends
    // in 6780, one digit off 6789, and 67890 begins with 6789; both score 2. 12345 itself, 16789
    // (ending in 6789), 99999, 1234 and the empty slot score 0. In row B, 11111 scores 0 against
    // 6789.
    EXPECT_EQ(o.out, "１等：3 本、２等：2 本 ニアピンしました。\n"
                     "1\t1\t1\t2\t2\t0\t0\t0\t0\t0\n"
                     "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
    // With 1111 as the 2nd prize, 11111 is a near pin through its first four digits.
    o = RunArgs({"nearpin", roster.string(), "--first", "12345", "--second", "1111"});
    ASSERT_EQ(o.code, 0) << o.err;
    // Against 1111, 16780 and 67890 no longer count, so 11111 is the only 2nd-prize near pin.
    EXPECT_EQ(o.out, "１等：3 本、２等：1 本 ニアピンしました。\n");
}

TEST(Cli, DrawGivesTheNumbersOfTheSeededSequence)
{
    // With seed 0, draw prints five lines, the first pinned to a fixed value.
    const Outcome o = RunArgs({"draw", "--seed", "0"});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "68064");
    // The four lower prizes take the next digits of the same sequence, in this order.
    const std::string digits = RandomSource(0).RandomDigits(15);
    EXPECT_EQ(lines[1], digits.substr(5, 4));
    EXPECT_EQ(lines[2], digits.substr(9, 3));
    EXPECT_EQ(lines[3], digits.substr(12, 2));
    EXPECT_EQ(lines[4], digits.substr(14, 1));

    // 4294967295, the largest 32-bit value, is accepted. Its first line is that seed's first five
    // digits, and it differs from seed 0's.
    const Outcome top = RunArgs({"draw", "--seed", "4294967295"});
    ASSERT_EQ(top.code, 0) << top.err;
    EXPECT_EQ(Lines(top.out)[0], RandomSource(4294967295u).RandomDigits(5));
    EXPECT_NE(top.out, o.out);
}

TEST(Cli, HelpListsEveryOption)
{
    // --help prints the help with exit 0 wherever it stands, even where --tick would otherwise
    // take it as its value.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"-h"},
                                                 {"generate", "--help"},
                                                 {"check", "x", "--tick", "--help"}}) {
        const Outcome o = RunArgs(args);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.out, cli::HelpText());
        EXPECT_EQ(o.err, "");
    }
    const std::string help = cli::HelpText();
    const std::vector<std::string> lines = Lines(help);
    // The whole help fits in 40 lines.
    EXPECT_LE(lines.size(), 40u);
    // English words; the window's labels of its check boxes alone stand in brackets in Japanese.
    for (const std::string& line : lines) {
        std::string outside;
        // depth counts open brackets. '(' raises it before the test and ')' lowers it after, so
        // neither bracket lands in outside. "ab(cd)e" leaves "abe", and a ')' with no '(' before
        // it stays outside.
        int depth = 0;
        for (const char c : line) {
            depth += c == '(';
            if (depth == 0)
                outside += c;
            depth -= c == ')' && depth > 0;
        }
        for (char c : outside)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
    }
    // "--no-leading-zero " carries a trailing blank, so "--no-leading-zero-run" alone cannot
    // satisfy it.
    for (const char* word : {"generate",
                             "check",
                             "nearpin",
                             "draw",
                             "-h | --help",
                             "-v | --version",
                             "-o",
                             "--seed",
                             "--tick",
                             "--exclusions",
                             "--codes",
                             "--first",
                             "--second",
                             "--third",
                             "--fourth",
                             "--fifth",
                             "--aim4",
                             "--aim3",
                             "--hit5",
                             "--statues",
                             "--no-triple-run",
                             "--no-double-run",
                             "--no-triple-digit",
                             "--min-four-kinds",
                             "--no-four-step",
                             "--no-leading-zero ",
                             "--no-leading-zero-run",
                             "--exclude-listed",
                             "--allow-dupes"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(Cli, VersionWinsWhereverItStands)
{
    // --version wins over unknown commands, bogus options and stray words. Each case must exit 0
    // with the version alone on standard output.
    const std::vector<std::vector<std::string>> cases = {
        {"--version"},
        {"--version", "draw"},
        {"generate", "--version"},
        {"check", "roster.txt", "--first", "1", "--version"},
        {"stats", "--bogus", "--version", "extra"},
        {"nearpin", "-o", "x", "--version"},
        {"frobnicate", "--version"},
        {"-v"},
        {"generate", "-v"},
        {"stats", "--bogus", "-v", "extra"},
    };
    for (const auto& args : cases) {
        const Outcome o = RunArgs(args);
        EXPECT_EQ(o.code, 0) << args.front() << " " << o.err;
        EXPECT_EQ(o.out, "pykora-cli " PYKORA_EXPECTED_VERSION "\n") << args.front();
        EXPECT_EQ(o.err, "");
    }
    // Whichever of --help and --version comes first wins.
    EXPECT_EQ(RunArgs({"draw", "--help", "--version"}).out, cli::HelpText());
    EXPECT_EQ(RunArgs({"draw", "--version", "--help"}).out, "pykora-cli " PYKORA_EXPECTED_VERSION "\n");
    EXPECT_EQ(RunArgs({"draw", "-v", "-h"}).out, "pykora-cli " PYKORA_EXPECTED_VERSION "\n");
    // A name after "--" is no option.
    EXPECT_EQ(RunArgs({"stats", "--", "-v"}).code, 1);
}

TEST(Cli, StatsPrintsTheCoverageOfTheRoster)
{
    // Ten characters whose hundred numbers end in 00 to 99: every two-digit ending once.
    TempFolder folder;
    std::string bytes;
    // Row c, slot s holds 123 followed by c*10+s in two digits. c = 0, s = 0 gives 12300, and c =
    // 9, s = 9 gives 12399, so the 100 slots cover 00 to 99 once each.
    for (int c = 0; c < 10; ++c) {
        bytes += 'c';
        bytes += static_cast<char>('0' + c);
        for (int s = 0; s < kSlotCount; ++s) {
            // Eight bytes hold the five digits and the terminating NUL.
            char number[8];
            std::snprintf(number, sizeof number, "123%02d", c * 10 + s);
            bytes += '\t';
            bytes += number;
        }
        bytes += "\r\n";
    }
    WriteBytes(folder / "r.txt", bytes);
    const Outcome o = RunArgs({"stats", (folder / "r.txt").string()});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.err, "");
    const Roster rows = Load(folder / "r.txt");
    // The whole output must equal the report made from the same rows. The two searches then pin
    // full coverage and zero holes.
    EXPECT_EQ(o.out, FormatStatsReport(ComputeRosterStats(rows), rows));
    EXPECT_NE(o.out.find("下２桁の分布（４等）: 100 / 100 種類"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("４等の穴（どの番号にも無い下２桁）: 0 個"), std::string::npos) << o.out;
}

TEST(Cli, StatsOfAMissingRosterIsAFileError)
{
    TempFolder folder;
    const Outcome o = RunArgs({"stats", (folder / "none.txt").string()});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("none.txt"), std::string::npos);
    // stats with no roster at all is a usage error (2), not a file error.
    EXPECT_EQ(RunArgs({"stats"}).code, 2);
}

TEST(Cli, ACheckRefusesToWriteItsTableOverTheRoster)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, GoldenRosterBytes());
    std::filesystem::create_hard_link(roster, folder / "hard.txt");
    std::filesystem::create_directory(folder / "sub");
    const std::vector<std::string> numbers = {"--first", "12345",    "--second", "2345",    "--third",
                                              "345",     "--fourth", "05",       "--fifth", "0"};
    // Names for the roster: itself, a hard link and a path through sub/... A symbolic link is
    // added outside Windows.
    std::vector<std::string> sameFile = {roster.string(), (folder / "hard.txt").string(),
                                         (folder / "sub" / ".." / "roster.txt").string()};
#ifndef _WIN32
    // Windows lets only administrators make symbolic links.
    std::filesystem::create_symlink(roster, folder / "link.txt");
    sameFile.push_back((folder / "link.txt").string());
#endif
    for (const std::string& out : sameFile) {
        SCOPED_TRACE(out);
        std::vector<std::string> args = {"check", roster.string(), "-o", out};
        args.insert(args.end(), numbers.begin(), numbers.end());
        const Outcome o = RunArgs(args);
        // Writing the table over the roster, under any of its names, is a usage error (2), and the
        // roster keeps its bytes.
        EXPECT_EQ(o.code, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("roster file itself"), std::string::npos) << o.err;
        EXPECT_EQ(ReadBytes(roster), GoldenRosterBytes());
        // The near-pin check has no output file at all.
        const Outcome n =
            RunArgs({"nearpin", roster.string(), "--first", "12345", "--second", "2345", "-o", out});
        // Since -o is no option of nearpin, the exit is 2 whatever path follows it.
        EXPECT_EQ(n.code, 2);
        EXPECT_EQ(ReadBytes(roster), GoldenRosterBytes());
    }
#ifndef _WIN32
    // The link is still a link, so no run replaced it with a file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.txt"));
#endif

    // Another file is written as before.
    std::vector<std::string> args = {"check", roster.string(), "-o", (folder / "hits.txt").string()};
    args.insert(args.end(), numbers.begin(), numbers.end());
    EXPECT_EQ(RunArgs(args).code, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "hits.txt"));
}

TEST(Cli, DashAsOutputWritesTheFileToStandardOutputAlone)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, GoldenRosterBytes());

    // generate: the roster file's bytes on standard output, the report on standard error.
    const Outcome toFile =
        RunArgs({"generate", roster.string(), "-o", (folder / "g.txt").string(), "--seed", "8"});
    // The run into a file gives the status line that the dash run must print on standard error.
    ASSERT_EQ(toFile.code, 0) << toFile.err;
    const Outcome toOut = RunArgs({"generate", roster.string(), "-o", "-", "--seed", "8"});
    ASSERT_EQ(toOut.code, 0) << toOut.err;
    // With -o -, standard output holds exactly the file's bytes, and the status line moves to
    // standard error.
    EXPECT_EQ(toOut.out, ReadBytes(folder / "g.txt"));
    EXPECT_EQ(toOut.err, toFile.out);

    // check: the hit-result file likewise.
    const std::vector<std::string> numbers = {"--first", "12345",    "--second", "2345",    "--third",
                                              "345,678", "--fourth", "05",       "--fifth", "0,7"};
    std::vector<std::string> args = {"check", roster.string(), "-o", "-"};
    args.insert(args.end(), numbers.begin(), numbers.end());
    const Outcome hits = RunArgs(args);
    ASSERT_EQ(hits.code, 0) << hits.err;
    EXPECT_EQ(hits.out, ReadBytes(TestData("hit_results.txt")));
    EXPECT_EQ(hits.err, "１等：2 本、２等：2 本、３等：1 本、４等：2 本、５等：4 本 当選しました。\n");

    // The codes would share standard output with the file.
    args.push_back("--codes");
    // --codes together with -o - is refused with exit 2, and no file literally named "-" appears
    // in the current folder.
    const Outcome both = RunArgs(args);
    EXPECT_EQ(both.code, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST(Cli, OutputThatIsNoRegularFileIsAFileError)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, GoldenRosterBytes());
#ifdef _WIN32
    // A device name opens the device in any folder.
    const std::string special = "NUL";
#else
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string special = fifo.string();
#endif
    const std::vector<std::vector<std::string>> cases = {
        {"generate", roster.string(), "-o", special, "--seed", "1"},
        {"check", roster.string(), "-o", special, "--first", "12345", "--second", "2345", "--third", "345",
         "--fourth", "45", "--fifth", "5"},
        {"generate", roster.string(), "-o", folder.path().string(), "--seed", "1"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        const Outcome o = RunArgs(args);
        // A FIFO, a device or a folder as OUT is a file error (exit 1), not a usage error.
        EXPECT_EQ(o.code, 1);
        // The file, then why.
        EXPECT_EQ(o.err.rfind("pykora-cli: cannot write the file ", 0), 0u) << o.err;
        // Exactly two lines: the file, then the reason.
        EXPECT_EQ(Lines(o.err).size(), 2u) << o.err;
#ifndef _WIN32
        // The FIFO is still a FIFO, so nothing replaced it.
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
#endif
    }
}

TEST(Cli, ControlCharactersNeverReachTheTerminal)
{
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    // Escape sequences, a bell, DEL and a byte that decodes to a C1 control, in names.
    WriteBytes(roster, "a\x1b[2Jb\t12345\r\nc\x07\x7f\t23456\r\nd\x1b]0;title\x07\r\n\x80x\r\n");
    // Fails on any byte below 0x20 except newline, on DEL, and on a UTF-8 C1 control (0xC2
    // followed by 0x80 to 0x9F).
    auto expectClean = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            EXPECT_FALSE((c < 0x20 && c != '\n') || c == 0x7F) << "byte " << int(c) << " at " << i;
            if (c == 0xC2 && i + 1 < text.size()) {
                EXPECT_FALSE(static_cast<unsigned char>(text[i + 1]) <= 0x9F) << "C1 control at " << i;
            }
        }
    };
    const Outcome stats = RunArgs({"stats", roster.string()});
    ASSERT_EQ(stats.code, 0) << stats.err;
    expectClean(stats.out);
    // Only the control bytes are replaced, each by U+FFFD (EF BF BD). ESC [2J keeps its printable
    // "[2J", and BEL and DEL become two replacement characters.
    EXPECT_NE(stats.out.find("a\xEF\xBF\xBD[2Jb"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("c\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos) << stats.out;

    // Messages name what the user typed, which may hold the same.
#ifdef _WIN32
    // A Windows name is Unicode: the C1 control as a character, not as a stray byte.
    const std::string name = "\x1b[31mnone\xC2\x9B.txt";
#else
    // Outside Windows a file name is plain bytes, so the raw 0x9B byte stands in the name as it
    // is.
    const std::string name = "\x1b[31mnone\x9b.txt";
#endif
    // The missing file's name itself holds ESC and a C1 control, and the message naming it must
    // show neither.
    const Outcome missing = RunArgs({"stats", (folder / name).string()});
    EXPECT_EQ(missing.code, 1);
    expectClean(missing.err);
    // An unknown option is echoed back too, with its ESC replaced.
    const Outcome bad = RunArgs({"stats", "--\x1b[5m"});
    EXPECT_EQ(bad.code, 2);
    expectClean(bad.err);
    EXPECT_NE(bad.err.find("--\xEF\xBF\xBD[5m"), std::string::npos) << bad.err;
}

TEST(Cli, MessagesAreJapaneseUnderAJapaneseLocale)
{
    using pykora::cli::Language;
    using pykora::cli::MessageLanguage;
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty value counts as unset.
    // Nothing set gives English, and ja or ja_… gives Japanese. jv_ID also starts with j but gives
    // English.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, "C", Language::English},
        {nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
        {nullptr, nullptr, "ja", Language::Japanese},
        {nullptr, nullptr, "en_US.UTF-8", Language::English},
        {nullptr, "ja_JP.eucJP", "C", Language::Japanese},
        {nullptr, "C", "ja_JP.UTF-8", Language::English},   // LC_MESSAGES before LANG
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::English}, // LC_ALL before both
        {"ja_JP.UTF-8", nullptr, "C", Language::Japanese},
        {"", "", "ja_JP.UTF-8", Language::Japanese},          // empty counts as unset
        {nullptr, nullptr, "jv_ID.UTF-8", Language::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                     (c.lang ? c.lang : "-"));
        EXPECT_EQ(MessageLanguage(c.lcAll, c.lcMessages, c.lang), c.language);
    }
}

// Wrong command lines in both languages: the exit code, every line after the program's name,
// and words that name the option or file at fault and why, in that language only.
TEST(Cli, WrongInvocationsSayWhatAndWhy)
{
    using pykora::cli::Language;
    TempFolder folder;
    const auto roster = folder / "roster.txt";
    WriteBytes(roster, RosterBytes(3));
    const auto binary = folder / "program.bin";
    // Sixteen bytes of an ELF header, NULs kept by the length argument, then the text "rest".
    WriteBytes(binary, std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) + "rest");
    const auto aFile = folder / "plain.txt";
    WriteBytes(aFile, "x\r\n");
    const auto hits = folder / "hits.txt";
    // A copy of the golden hit-result file, used as a roster.
    WriteBytes(hits, ReadBytes(TestData("hit_results.txt")));
    const auto empty = folder / "empty.txt";
    WriteBytes(empty, "");
    const std::string r = roster.string();
    const std::string out = (folder / "out.txt").string();
    const std::vector<std::string> draw = {"--second", "2345", "--third", "345", "--fourth", "45"};
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string english;
        std::string japanese;
    };
    // A file that cannot be written: the file, then why on a line of its own.
    const auto unwritable = [](const std::filesystem::path& path, const std::string& english,
                               const std::string& japanese) {
        // Builds both languages' expected text for a file that cannot be written: the file line, a
        // newline, the prefix, then the reason.
        return std::pair{"cannot write the file " + PathText(path) + "\npykora-cli: " + english,
                         "ファイル " + PathText(path) + " を作成できません\npykora-cli: " + japanese};
    };
    const auto folderOut = unwritable(folder.path(), "it is a folder, not a file", "ファイルではなくフォルダです");
    // Each case gives the arguments, the exit code, and an English and a Japanese fragment that
    // standard error must contain. Several fragments are only the start of a longer message.
    std::vector<Case> cases = {
        {{}, 2, "no command given", "コマンドがありません"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'", "不明なコマンド 'frobnicate' です"},
        {{"--seed", "1", "draw"}, 2, "'--seed' is an option of the command and goes after it: pykora-cli draw --seed 1",
         "'--seed' はコマンドの後に置くオプションです: pykora-cli draw --seed 1"},
        {{"--aim4", r}, 2, "'--aim4' is an option; the command (generate, check, nearpin, draw or stats) comes first",
         "'--aim4' はオプションです。先頭にコマンド"},
        {{"generate", r, "-o", out, "--bogus"}, 2, "unknown option '--bogus'", "不明なオプション '--bogus' です"},
        {{"draw", "--first", "12345"}, 2, "'--first' is not an option of draw", "'--first' は draw のオプションではありません"},
        {{"generate", r, "-o"}, 2, "'-o' needs a value", "'-o' には値が必要です"},
        {{"generate", r, "-o", out, "--aim4=1"}, 2, "'--aim4' takes no value", "'--aim4' は値をとりません"},
        {{"generate", r}, 2, "generate needs -o OUT", "generate には -o OUT"},
        {{"stats"}, 2, "stats needs a ROSTER file", "stats には名簿ファイル（ROSTER）が必要です"},
        {{"generate", r, "-o", out, "--seed", "7x"}, 2, "--seed takes a whole number from 0 to 4294967295, not '7x'",
         "--seed には 0 から 4294967295 までの整数を指定してください（'7x' は使えません）"},
        {{"generate", r, "-o", out, "--tick", "9"}, 2, "--tick: '9' is no row of the roster (1 to 3)",
         "--tick: '9' は名簿の行番号（1〜3）ではありません"},
        {{"generate", r, "-o", out, "--hit5", "--statues"}, 2, "--hit5 and --statues cannot be combined",
         "--hit5 と --statues は同時に指定できません"},
        {{"generate", r, "-o", out, "--aim3", "--aim4"}, 2, "--aim3 cannot be combined with --aim4",
         "--aim3 は --aim4 と同時に指定できません"},
        {{"check", r, "--first", "12345", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "7x"}, 2,
         "--fifth: '7x' is not a number of 1 digit or a comma-separated list of them",
         "--fifth: '7x' は1桁の数字（カンマ区切りで複数可）ではありません"},
        {{"check", r, "--first", "1234", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5"}, 2,
         "--first: '1234' is not a number of 5 digits", "--first: '1234' は5桁の数字ではありません"},
        {{"check", r, "--first", "12345", "--second", "2345", "--fourth", "45", "--fifth", "5"}, 2,
         "--third is missing: the 3rd prize's winning number", "--third（３等の当選番号）がありません"},
        {{"nearpin", r, "--first", "12345", "--second", "123"}, 2,
         "--second: '123' is not a number of 4 digits", "--second: '123' は4桁の数字"},
        {{"check", r, "--first", "12345", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5",
          "-o", r},
         2, "is the roster file itself; nothing written", "は名簿ファイルそのものです"},
        {{"stats", (folder / "missing.txt").string()}, 1, "no such file", "ファイルがありません"},
        {{"stats", folder.path().string()}, 1, "it is a folder, not a file", "ファイルではなくフォルダです"},
        {{"stats", binary.string()}, 1, "is not a roster file: it holds binary data",
         "は名簿ファイルではありません（名前と番号の行ではなく、バイナリデータが入っています）"},
        {{"generate", r, "-o", (folder / "none" / "out.txt").string()}, 1, "the folder " + (folder / "none").string() + " does not exist",
         "フォルダ " + (folder / "none").string() + " がありません"},
        {{"generate", r, "-o", (aFile / "out.txt").string()}, 1, aFile.string() + " is not a folder",
         aFile.string() + " はフォルダではありません"},
        {{"generate", r, "-o", folder.path().string()}, 1, folderOut.first, folderOut.second},
        {{"check", r, "--first", "12345", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5",
          "-o", folder.path().string()},
         1, folderOut.first, folderOut.second},
        {{"generate", r, "-o", ""}, 2, "-o needs a file name, or - for standard output",
         "-o にはファイル名（標準出力なら -）を指定してください"},
        {{"check", r, "--first", "12345", "--second", "2345", "--third", "345", "--fourth", "45", "--fifth", "5",
          "-o="},
         2, "-o needs a file name, or - for standard output", "-o にはファイル名（標準出力なら -）を指定してください"},
        {{"generate", r, "-o", out, "--exclusions", (folder / "nolist.txt").string()}, 1, "no such file",
         "ファイルがありません"},
        {{"stats", hits.string()}, 1,
         hits.string() + " is a hit-result file (written by 当選結果保存 or 'pykora-cli check -o'), not a roster file",
         "ファイル " + hits.string() + " は「当選結果保存」で保存した当選結果のファイルで、名簿ファイルではありません"},
        {{"generate", r, "-o", out, "--exclusions", binary.string()}, 1,
         "--exclusions: " + binary.string() + " holds binary data, not lines of numbers; it is no exclusion list",
         "--exclusions: " + binary.string() + " はテキストではなく、バイナリデータのファイルです（除外リストとして使えません）"},
        {{"generate", r, "-o", out, "--exclusions", aFile.string()}, 1,
         "--exclusions: no line of " + aFile.string() + " starts with a number of 3 to 5 digits; it is no exclusion list",
         "--exclusions: " + aFile.string() + " には3〜5桁の数字で始まる行がありません（除外リストとして使えません）"},
        {{"generate", r, "-o", out, "--exclusions", empty.string()}, 1,
         "--exclusions: " + empty.string() + " is empty; it is no exclusion list",
         "--exclusions: " + empty.string() + " は空のファイルです（除外リストとして使えません）"},
    };
#ifndef _WIN32
    // What only a Unix system offers: devices, pipes, links, and its limit of a name.
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto loop = folder / "loop1.txt";
    // The two links point at each other by relative names, so resolving either never ends.
    std::filesystem::create_symlink("loop2.txt", loop);
    std::filesystem::create_symlink("loop1.txt", folder / "loop2.txt");
    // 300 characters is longer than the 255-byte name limit of common Unix file systems.
    const auto longName = folder / std::string(300, 'n');
    const std::string device = "it is a device, not a regular file; only regular files are written "
                               "(-o - writes to standard output)";
    const std::string deviceJa = "通常のファイルではなく、デバイスです。書き込めるのは通常のファイルだけです"
                                 "（標準出力に書くには -o - を指定します）";
    // Each Unix-only target becomes a generate case that must exit 1.
    for (const auto& [path, english, japanese] : std::vector<std::tuple<std::filesystem::path, std::string, std::string>>{
             {"/dev/null", device, deviceJa},
             {"/dev/full", device, deviceJa},
             {fifo,
              "it is a pipe (FIFO), not a regular file; only regular files are written (-o - writes to standard output)",
              "通常のファイルではなく、パイプ（FIFO）です。書き込めるのは通常のファイルだけです"
              "（標準出力に書くには -o - を指定します）"},
             {loop, "its symbolic links lead round in a circle", "シンボリックリンクが循環しています"},
             {longName, "the name is too long", "名前が長すぎます"},
         }) {
        const auto [en, ja] = unwritable(path, english, japanese);
        cases.push_back({{"generate", r, "-o", path.string(), "--seed", "1"}, 1, en, ja});
    }
#endif
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& arg : c.args)
            label += "[" + arg + "]";
        for (const Language language : {Language::English, Language::Japanese}) {
            const bool japanese = language == Language::Japanese;
            SCOPED_TRACE(label + (japanese ? " ja" : " en"));
            CliEnvironment environment;
            environment.language = language;
            const Outcome o = RunArgs(c.args, environment);
            EXPECT_EQ(o.code, c.code);
            EXPECT_EQ(o.out, "");
            // The message holds its own language's text and none of the other's.
            EXPECT_NE(o.err.find(japanese ? c.japanese : c.english), std::string::npos) << o.err;
            EXPECT_EQ(o.err.find(japanese ? c.english : c.japanese), std::string::npos) << o.err;
            for (const std::string& line : Lines(o.err)) {
                // Apart from lines beginning "Try " or "使い方は", every line of standard error starts
                // with the program's prefix.
                if (line.rfind("Try ", 0) != 0 && line.rfind("使い方は", 0) != 0) {
                    EXPECT_EQ(line.rfind("pykora-cli: ", 0), 0u) << line;
                }
            }
            // out.txt never appears, whatever the case.
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

namespace {

// The lines of a help text that describe option: from the one it starts (after two blanks)
// to the next option or the end of the list.
std::string OptionBlock(const std::string& help, const std::string& option)
{
    // For help "  --aim4  a\n    b\n  --aim3 c\n", OptionBlock(help, "--aim4") gives "  --aim4
    // a\n    b\n".
    std::string block;
    bool inside = false;
    for (const std::string& line : Lines(help)) {
        // A line starting with two blanks and a dash opens an entry. The entry belongs to option
        // only if the name is followed by a blank or ends the line, so --no-leading-zero does not
        // match --no-leading-zero-run. Lines starting with four blanks continue the entry, and any
        // other line ends it.
        const bool starts = line.rfind("  -", 0) == 0;
        if (starts)
            inside = line.rfind("  " + option + " ", 0) == 0 || line == "  " + option;
        else if (line.rfind("    ", 0) != 0)
            inside = false;
        if (inside)
            block += line + "\n";
    }
    return block;
}

} // namespace

// Both helps give each generation option the label of the window's check box it stands for.
TEST(Cli, HelpGivesTheCheckBoxLabelsInBothLanguages)
{
    using pykora::cli::Language;
    // Each option with the Japanese label of its check box. --allow-dupes carries the label of the
    // duplicates box, since it turns noDuplicates off.
    const std::pair<const char*, const char*> labels[] = {
        {"--aim4", "４等を狙う"},         {"--aim3", "３等を狙うｗ"},           {"--hit5", "５等が欲しい"},
        {"--statues", "像３体欲しい"},    {"--no-triple-run", "３連続無し"},   {"--no-double-run", "２連続無し"},
        {"--no-triple-digit", "同数字３無"}, {"--min-four-kinds", "数字４種↑"}, {"--no-four-step", "４連数字無"},
        {"--no-leading-zero", "先頭０無し"}, {"--no-leading-zero-run", "開始０連無"},
        {"--exclude-listed", "指定番除外"}, {"--allow-dupes", "重複無し"},
    };
    // In both languages each label must stand inside its option's own block.
    for (const Language language : {Language::English, Language::Japanese}) {
        const std::string help = cli::HelpText(language);
        for (const auto& [option, label] : labels) {
            const std::string block = OptionBlock(help, option);
            EXPECT_NE(block.find(label), std::string::npos) << option << ":\n" << block;
        }
    }
}

// What the numbers of --codes mean is in the help, for both commands that print them.
TEST(Cli, HelpSaysWhatTheCodesMean)
{
    using pykora::cli::Language;
    // The --codes block must explain the codes of check and nearpin in each language.
    const std::string english = OptionBlock(cli::HelpText(Language::English), "--codes");
    for (const char* words : {"1 to 5 the prize won", "0 none", "nearpin: 1 a near miss of the 1st", "2 of the 2nd"})
        EXPECT_NE(english.find(words), std::string::npos) << words << ":\n" << english;
    const std::string japanese = OptionBlock(cli::HelpText(Language::Japanese), "--codes");
    for (const char* words : {"1〜5 は当たった等", "0 ははずれ", "nearpin: 1 は１等の、2 は２等のニアピン"})
        EXPECT_NE(japanese.find(words), std::string::npos) << words << ":\n" << japanese;
}

// --help explains the generation options in a player's words, never by the window's
// internal names, in both languages, within 80 terminal columns.
TEST(Cli, HelpExplainsTheOptionsInWords)
{
    using pykora::cli::Language;
    const std::string english = cli::HelpText(Language::English);
    const std::string japanese = cli::HelpText(Language::Japanese);
    // The two helps differ, and a Japanese environment gets the Japanese help both alone and after
    // a command.
    EXPECT_NE(english, japanese);
    CliEnvironment environment;
    environment.language = Language::Japanese;
    EXPECT_EQ(RunArgs({"--help"}, environment).out, japanese);
    EXPECT_EQ(RunArgs({"draw", "--help"}, environment).out, japanese);
    for (const std::string& text : {english, japanese}) {
        // No names beginning with Cb, as the window's check boxes are named, may appear in the
        // help.
        EXPECT_EQ(text.find("Cb"), std::string::npos) << text;
        for (const char* name : {"--aim4", "--aim3", "--hit5", "--statues", "--no-triple-run", "--no-double-run",
                                 "--no-triple-digit", "--min-four-kinds", "--no-four-step", "--no-leading-zero",
                                 "--no-leading-zero-run", "--exclude-listed", "--allow-dupes"}) {
            // Where the option is described: after two blanks at the start of a column,
            // followed by words, not by another option.
            const std::string start = std::string("  ") + name;
            // The option is looked for after two blanks, with a blank or a line end after the
            // name.
            std::size_t at = text.find(start + " ");
            if (at == std::string::npos)
                at = text.find(start + "\n");
            ASSERT_NE(at, std::string::npos) << name;
            // The first character past blanks and newlines must begin words. A '-' means another
            // option follows at once, and a '(' means only a bracketed label.
            const std::size_t next = text.find_first_not_of(" \n", at + start.size());
            ASSERT_NE(next, std::string::npos) << name;
            EXPECT_NE(text[next], '-') << name << " is not explained";
            EXPECT_NE(text[next], '(') << name << " is not explained";
        }
        // Terminal columns: a wide character takes two.
        for (const std::string& line : Lines(text)) {
            std::size_t columns = 0;
            // Each UTF-8 character is counted once, at its first byte: 1 column for ASCII, 2 for
            // any other character. "ab等" takes 1 + 1 + 2 = 4 columns.
            for (const char c : line) {
                const auto byte = static_cast<unsigned char>(c);
                if ((byte & 0xC0) != 0x80)
                    columns += byte < 0x80 ? 1 : 2;
            }
            EXPECT_LE(columns, 80u) << line;
        }
    }
}
