// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory and time of large hostile files, the way the program meets them: the core's
// reads, pykora-cli's commands, the window's start on "eliminate.txt" and its open of a
// roster, and the undo history. Each case runs in a child process of its own; its peak
// resident size is compared with its idle level, and the child may use no more than a fixed
// address space, so a read that follows the file's size fails instead of taking the machine
// down.
//
// The idle level: for the core, the undo history and the window, the child's resident size
// just before the work (the window already shown); for pykora-cli, the peak of the same
// command on a tiny file of the same shape. The bound is what the program may take above idle for
// a file of S bytes: 3 S on the command line, 6 S in the window (it keeps a text to show).
//
//   load_memory [--only TEXT] [MB ...]    sizes of the generated files (default: 20 200);
//                                         --only runs the cases whose name holds TEXT
//   PYKORA_CLI=path                       another build's pykora-cli, to compare
//
// Files are generated in a fresh temporary folder and removed after each case.
#include "Errors.h"
#include "Exclusions.h"
#include "Roster.h"
#include "TinyDim.h"

#ifdef PYKORA_LOAD_MEMORY_GUI
#include "Generation.h"
#include "dialogs/CharacterEditor.h"
#include "dialogs/ExclusionEditor.h"
#include "document/RosterDocument.h"
#include "mainwindow/MainWindow.h"
#include "platform/Platform.h"
#include "platform/TextConversion.h"
#include "program/Program.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#endif

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// What a child may use at most (address space, not resident memory).
constexpr rlim_t kAddressLimit = 6ULL << 30;
// A case that takes longer than this is stopped and reported so.
constexpr unsigned kCaseSeconds = 900;

enum class Kind {
    CoreRoster,     // LoadRoster
    CoreExclusions, // ReadExclusionList, keeping the lines as the window's start-up read does
    Cli,            // pykora-cli with the arguments of the case
    WindowStart,    // the window started beside the file as "eliminate.txt", then 編集 opened
    WindowOpen,     // the window opening the file as a roster
    UndoGenerate,   // a roster of 100 characters with long names, then generation runs
    UndoOpen,       // the same roster file opened again and again
};

struct Shape {
    std::string head;   // bytes written once at the start of the file
    std::string repeat; // bytes repeated up to the size
    std::string tail;   // bytes written once at the end
};

struct Case {
    std::string name;
    Kind kind;
    Shape shape;
    // For Kind::Cli: the arguments, with {in}, {out} and {roster} standing for the file,
    // an output file and a small roster. For the undo cases: the count of runs or opens.
    std::vector<std::string> args;
    int bound = 0; // the allowed multiple of S above idle; 0: none
};

void WriteFile(const std::filesystem::path& path, const Shape& shape, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << shape.head;
    std::string block;
    while (!shape.repeat.empty() && block.size() < (1u << 20))
        block += shape.repeat;
    std::size_t written = shape.head.size() + shape.tail.size();
    while (!block.empty() && written < size) {
        const std::size_t n = std::min(block.size(), size - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
    out << shape.tail;
}

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentRssKb()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Figures {
    long idleKb = 0;
    long peakKb = 0;
    double seconds = 0;
    long kept = -1; // rows, entries or steps kept; -1: the work failed
    char error[160] = {};
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

#ifdef PYKORA_LOAD_MEMORY_GUI

// Runs queued events for about ms milliseconds.
void Wait(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The window as the program makes it, beside folder; shown and exposed.
struct Window {
    pykora::Platform platform;
    pykora::RosterDocument document;
    std::unique_ptr<pykora::MainWindow> window;
    pykora::ExclusionEditor* exclusionEditor = nullptr;

    explicit Window(const std::filesystem::path& folder)
    {
        window = std::make_unique<pykora::MainWindow>(platform, document);
        window->SetExclusionFolder(folder);
        exclusionEditor = new pykora::ExclusionEditor(window.get());
        window->SetDialogs(new pykora::CharacterEditor(platform, window.get()), exclusionEditor);
    }
    ~Window()
    {
        window.reset();
    }
};

void WindowStart(const std::filesystem::path& folder, Figures& f)
{
    Window w(folder);
    f.idleKb = CurrentRssKb();
    const auto start = Clock::now();
    w.window->show();
    (void)QTest::qWaitForWindowExposed(w.window.get());
    while (w.window->IdleRuns() < 1 || w.window->ExclusionMemosFilling())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // 編集 on the list, until its memo holds what it shows; then Esc.
    auto* edit = w.window->findChild<QToolButton*>(QStringLiteral("BtDelNoEdit"));
    QTimer::singleShot(0, w.window.get(), [&] { edit->click(); });
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (w.exclusionEditor->isVisible() && !w.exclusionEditor->MemoFilling()) {
            poll.stop();
            w.exclusionEditor->reject();
        }
    });
    poll.start();
    Wait(200);
    while (poll.isActive() || w.exclusionEditor->isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    f.seconds = SecondsSince(start);
    f.kept = 1;
}

void WindowOpen(const std::filesystem::path& file, Figures& f)
{
    Window w(file.parent_path() / "no-list-here");
    w.window->show();
    (void)QTest::qWaitForWindowExposed(w.window.get());
    while (w.window->IdleRuns() < 1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Wait(100);
    f.idleKb = CurrentRssKb();
    const auto start = Clock::now();
    w.window->LoadRoster(pykora::FromPath(file));
    Wait(50);
    f.seconds = SecondsSince(start);
    f.kept = static_cast<long>(w.document.Rows().size());
}

// A roster of 100 characters, each named by `name` and a number.
void WriteLongNames(const std::filesystem::path& path, const std::string& name)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 100; ++i)
        out << name << i << "\t\t\t\t\t\t\t\t\t\t\r\n";
}

void UndoGenerate(const std::filesystem::path& file, int runs, Figures& f)
{
    pykora::RosterDocument document;
    document.Random().Seed(1);
    document.Open(pykora::FromPath(file), true);
    pykora::GenerationOptions options;
    options.noDuplicates = true;
    f.idleKb = CurrentRssKb();
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i)
        document.Generate(options, {});
    f.seconds = SecondsSince(start);
    f.kept = document.UndoCount();
}

void UndoOpen(const std::filesystem::path& file, int opens, Figures& f)
{
    pykora::RosterDocument document;
    f.idleKb = CurrentRssKb();
    const auto start = Clock::now();
    for (int i = 0; i < opens; ++i)
        document.Open(pykora::FromPath(file), true);
    f.seconds = SecondsSince(start);
    f.kept = document.UndoCount();
}

// The window's cases run under the offscreen platform unless a display is chosen.
int RunGuiCase(const Case& c, const std::filesystem::path& path, Figures& f)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "load_memory";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    pykora::ApplyLook();
    switch (c.kind) {
    case Kind::WindowStart:
        WindowStart(path.parent_path(), f);
        break;
    case Kind::WindowOpen:
        WindowOpen(path, f);
        break;
    case Kind::UndoGenerate:
        UndoGenerate(path, std::stoi(c.args.at(0)), f);
        break;
    case Kind::UndoOpen:
        UndoOpen(path, std::stoi(c.args.at(0)), f);
        break;
    default:
        break;
    }
    return 0;
}

#endif

// Runs in the child: does the work and fills in the figures.
Figures WorkInChild(const Case& c, const std::filesystem::path& path)
{
    Figures f;
    rlimit limit{kAddressLimit, kAddressLimit};
    setrlimit(RLIMIT_AS, &limit);
    alarm(kCaseSeconds);
    try {
        switch (c.kind) {
        case Kind::CoreRoster: {
            f.idleKb = CurrentRssKb();
            const auto start = Clock::now();
            pykora::_TinyDim dim;
            pykora::Roster rows;
            pykora::LoadRoster(path, dim, rows);
            f.seconds = SecondsSince(start);
            f.kept = static_cast<long>(rows.size());
            break;
        }
        case Kind::CoreExclusions: {
            f.idleKb = CurrentRssKb();
            const auto start = Clock::now();
            // As the window reads it: the valid lines kept as the file's bytes.
            const auto list = pykora::ReadExclusionList(path, true);
            f.kept = list ? static_cast<long>(list->lines) : 0;
            f.seconds = SecondsSince(start);
            break;
        }
        default:
#ifdef PYKORA_LOAD_MEMORY_GUI
            RunGuiCase(c, path, f);
#else
            std::snprintf(f.error, sizeof f.error, "built without the window");
#endif
            break;
        }
    } catch (const std::bad_alloc&) {
        std::snprintf(f.error, sizeof f.error, "out of memory at the %llu GB limit",
                      static_cast<unsigned long long>(kAddressLimit >> 30));
        f.kept = -1;
    } catch (const std::exception& e) {
        std::snprintf(f.error, sizeof f.error, "%s", e.what());
        f.kept = -1;
    }
    f.peakKb = MaxRssKb();
    return f;
}

Figures MeasureInChild(const Case& c, const std::filesystem::path& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Figures f = WorkInChild(c, path);
        [[maybe_unused]] const ssize_t n = write(fds[1], &f, sizeof f);
        _exit(0);
    }
    close(fds[1]);
    Figures f;
    const ssize_t got = read(fds[0], &f, sizeof f);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof f)) {
        f = Figures{};
        std::snprintf(f.error, sizeof f.error, "child ended abnormally (status %d)", status);
    }
    return f;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs pykora-cli with the case's arguments; its output goes nowhere. The peak of the
// process as a whole, from the kernel's count for the ended child.
Figures RunCli(const Case& c, const std::filesystem::path& in, const std::filesystem::path& folder)
{
    // PYKORA_CLI runs another build's program (an earlier one, to compare).
    const char* program = std::getenv("PYKORA_CLI");
    std::vector<std::string> args{program && *program ? program : PYKORA_CLI_PATH};
    for (const std::string& arg : c.args)
        args.push_back(Replace(Replace(Replace(arg, "{in}", in.string()), "{out}", (folder / "out.txt").string()),
                               "{roster}", (folder / "roster.txt").string()));
    Figures f;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{kAddressLimit, kAddressLimit};
        setrlimit(RLIMIT_AS, &limit);
        alarm(kCaseSeconds);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    f.seconds = SecondsSince(start);
    f.peakKb = usage.ru_maxrss;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        f.kept = 1;
    else
        std::snprintf(f.error, sizeof f.error, "pykora-cli ended with %s %d",
                      WIFEXITED(status) ? "exit code" : "signal",
                      WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return f;
}

// Every byte from 0x80 to 0xFF in turn.
std::string HighBytes()
{
    std::string s;
    for (int b = 0x80; b <= 0xFF; ++b)
        s += static_cast<char>(b);
    return s;
}

// Characters of the user-defined area, F040 to F9FC, as CP932 pairs.
std::string UserDefinedArea()
{
    std::string s;
    for (int lead = 0xF0; lead <= 0xF9; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            if (trail != 0x7F) {
                s += static_cast<char>(lead);
                s += static_cast<char>(trail);
            }
    return s;
}

std::vector<Case> Cases()
{
    const std::vector<std::string> checkArgs{"check",      "{in}",        "--first",  "12345", "--second",
                                             "2345",       "--third",     "345",      "--fourth", "45",
                                             "--fifth",    "5",           "-o",       "{out}"};
    std::vector<Case> cases = {
        {"core roster: CR only", Kind::CoreRoster, {"", "\r", ""}, {}, 0},
        {"core roster: one line of tabs", Kind::CoreRoster, {"", "\t", ""}, {}, 0},
        {"core roster: 100 named, then tabs", Kind::CoreRoster,
         {[] {
              std::string s;
              for (int i = 0; i < 100; ++i) {
                  s += 'c';
                  s += std::to_string(i);
                  s += "\t12345\t23456\r\n";
              }
              return s;
          }(),
          "\t", ""},
         {}, 0},
        {"core exclusions: comment lines", Kind::CoreExclusions, {"", "# a comment that is no entry\r\n", ""}, {}, 0},
        {"core exclusions: 123 lines", Kind::CoreExclusions, {"", "123\n", ""}, {}, 0},
        {"core exclusions: 12345 + 0xFF", Kind::CoreExclusions, {"12345", "\xff", ""}, {}, 0},
    };
    // pykora-cli: the exclusion list of --exclusions, then rosters of one long name.
    const std::vector<std::string> exclusionArgs{"generate", "{roster}", "-o", "{out}", "--seed", "1",
                                                 "--exclude-listed", "--exclusions", "{in}"};
    cases.push_back({"cli --exclusions: 123 lines", Kind::Cli, {"", "123\n", ""}, exclusionArgs, 3});
    cases.push_back({"cli --exclusions: 12345 + 0xFF", Kind::Cli, {"12345", "\xff", ""}, exclusionArgs, 3});
    const struct {
        const char* name;
        std::string repeat;
    } names[] = {
        {"ASCII name", "n"},
        {"0x80-0xFF name", HighBytes()},
        {"user-defined-area name", UserDefinedArea()},
        {"lone-lead-byte name", "\x81\x7f"},
    };
    for (const auto& name : names) {
        const Shape shape{"", name.repeat, "\t12345\r\n"};
        cases.push_back({std::string("cli stats: ") + name.name, Kind::Cli, shape, {"stats", "{in}"}, 3});
        cases.push_back({std::string("cli check: ") + name.name, Kind::Cli, shape, checkArgs, 3});
        cases.push_back({std::string("cli generate: ") + name.name, Kind::Cli, shape,
                         {"generate", "{in}", "-o", "{out}", "--seed", "1"}, 3});
    }
#ifdef PYKORA_LOAD_MEMORY_GUI
    cases.push_back({"window start: eliminate.txt of 123 lines", Kind::WindowStart, {"", "123\n", ""}, {}, 6});
    cases.push_back({"window start: eliminate.txt 12345 + 0xFF", Kind::WindowStart, {"12345", "\xff", ""}, {}, 6});
    for (const auto& name : names)
        cases.push_back({std::string("window open: ") + name.name, Kind::WindowOpen,
                         {"", name.repeat, "\t12345\r\n"}, {}, 6});
    // Sizes do not apply to these: the roster is fixed, the runs or opens counted.
    cases.push_back({"undo: 100 names of 40,000 bytes, 110 runs", Kind::UndoGenerate, {}, {"110"}, 0});
    cases.push_back({"undo: 20 MB name opened 6 times", Kind::UndoOpen, {"", "n", "\t12345\r\n"}, {"6"}, 0});
    cases.push_back({"undo: 20 MB name opened 100 times", Kind::UndoOpen, {"", "n", "\t12345\r\n"}, {"100"}, 0});
#endif
    return cases;
}

bool FixedSize(const Case& c)
{
    return c.kind == Kind::UndoGenerate || c.kind == Kind::UndoOpen;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> sizes;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
            continue;
        }
        sizes.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)) << 20);
    }
    if (sizes.empty())
        sizes = {20u << 20, 200u << 20};

    std::random_device rd;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pykora_load_memory_" + std::to_string(rd()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream roster(folder / "roster.txt", std::ios::binary);
        roster << "a\t\r\n";
    }

    std::printf("%-46s %5s %10s %8s %8s  %s\n", "case", "MB", "peak-idle", "bound", "seconds", "");
    const std::vector<Case> cases = Cases();
    for (const std::size_t size : sizes) {
        for (const Case& c : cases) {
            if (!only.empty() && c.name.find(only) == std::string::npos)
                continue;
            // The fixed cases run once, with the first size.
            if (FixedSize(c) && size != sizes.front())
                continue;
            const std::filesystem::path path = folder / (c.kind == Kind::WindowStart ? "eliminate.txt" : "input.txt");
            std::size_t shownSize = size;
            Figures f;
            if (c.kind == Kind::UndoGenerate) {
#ifdef PYKORA_LOAD_MEMORY_GUI
                WriteLongNames(path, std::string(40000, 'n'));
#endif
                shownSize = 0;
                f = MeasureInChild(c, path);
            } else {
                if (c.kind == Kind::UndoOpen)
                    shownSize = 20u << 20;
                WriteFile(path, c.shape, shownSize);
                if (c.kind == Kind::Cli) {
                    // Idle: the same command on a tiny file of the same shape.
                    WriteFile(path, c.shape, 4096);
                    const Figures idle = RunCli(c, path, folder);
                    WriteFile(path, c.shape, shownSize);
                    f = RunCli(c, path, folder);
                    f.idleKb = idle.peakKb;
                } else {
                    f = MeasureInChild(c, path);
                }
            }
            std::filesystem::remove(path);
            std::filesystem::remove(folder / "out.txt");
            const double above = static_cast<double>(f.peakKb - f.idleKb) / 1024.0;
            const double bound = static_cast<double>(c.bound) * static_cast<double>(shownSize >> 20);
            char boundText[32] = "-";
            if (c.bound > 0)
                std::snprintf(boundText, sizeof boundText, "%.0f", bound);
            const char* verdict = c.bound == 0 ? "" : above <= bound ? "within" : "OVER";
            if (f.kept < 0)
                std::printf("%-46s %5zu %10s %8s %8.2f  failed: %s\n", c.name.c_str(), shownSize >> 20, "-",
                            boundText, f.seconds, f.error);
            else
                std::printf("%-46s %5zu %10.1f %8s %8.2f  %s\n", c.name.c_str(), shownSize >> 20, above, boundText,
                            f.seconds, verdict);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
