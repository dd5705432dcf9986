// Peak memory and time of reading large hostile files the way the program reads them: a
// roster as the window's open button and the command line load it, and an exclusion list as
// the start-up read and --exclusions take it. Each case runs in a child process of its own;
// its peak resident size is compared with the same child's size just before the read (the
// idle level), and the child may use no more than a fixed address space, so a read that
// follows the file's size fails instead of taking the machine down.
//
//   load_memory [MB ...]     sizes of the generated files in MB (default: 20 200)
//
// Files are generated in a fresh temporary folder and removed after each case.
#include "Errors.h"
#include "Exclusions.h"
#include "Roster.h"
#include "TinyDim.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

struct Case {
    const char* name;
    bool roster;                        // false: an exclusion list
    std::function<std::string()> start; // bytes written once at the start of the file
    std::string repeat;                 // bytes repeated up to the size
};

void WriteFile(const std::filesystem::path& path, const Case& c, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string head = c.start ? c.start() : std::string();
    out << head;
    std::string block;
    while (block.size() < (1u << 20))
        block += c.repeat;
    std::size_t written = head.size();
    while (written < size) {
        const std::size_t n = std::min(block.size(), size - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Figures {
    long idleKb = 0;
    long peakKb = 0;
    double seconds = 0;
    long kept = -1; // rows or lines kept; -1: the read failed
    char error[160] = {};
};

// Runs in the child: reads the file and reports through the pipe.
Figures ReadInChild(const std::filesystem::path& path, bool roster)
{
    Figures f;
    rlimit limit{kAddressLimit, kAddressLimit};
    setrlimit(RLIMIT_AS, &limit);
    f.idleKb = MaxRssKb();
    const auto start = std::chrono::steady_clock::now();
    try {
        if (roster) {
            pykora::_TinyDim dim;
            pykora::Roster rows;
            pykora::LoadRoster(path, dim, rows);
            f.kept = static_cast<long>(rows.size());
        } else {
            const auto lines = pykora::ReadExclusionFile(path);
            f.kept = lines ? static_cast<long>(pykora::ParseExclusionLines(*lines).entries.size()) : 0;
        }
    } catch (const std::bad_alloc&) {
        std::snprintf(f.error, sizeof f.error, "out of memory at the %llu GB limit",
                      static_cast<unsigned long long>(kAddressLimit >> 30));
    } catch (const std::exception& e) {
        std::snprintf(f.error, sizeof f.error, "%s", e.what());
    }
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peakKb = MaxRssKb();
    return f;
}

Figures Measure(const std::filesystem::path& path, bool roster)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Figures f = ReadInChild(path, roster);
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

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)) << 20);
    if (sizes.empty())
        sizes = {20u << 20, 200u << 20};

    const std::vector<Case> cases = {
        {"roster: CR only", true, nullptr, "\r"},
        {"roster: CR LF only", true, nullptr, "\r\n"},
        {"roster: one line of tabs", true, nullptr, "\t"},
        {"roster: a name, then tabs", true, [] { return std::string("name"); }, "\t"},
        {"roster: unnamed lines", true, nullptr, "\tx\r\n"},
        {"roster: 100 named, then tabs", true,
         [] {
             std::string s;
             for (int i = 0; i < 100; ++i) {
                 s += 'c';
                 s += std::to_string(i);
                 s += "\t12345\t23456\r\n";
             }
             return s;
         },
         "\t"},
        {"exclusions: CR only", false, nullptr, "\r"},
        {"exclusions: comment lines", false, nullptr, "# a comment that is no entry\r\n"},
        {"exclusions: one line of tabs", false, nullptr, "\t"},
    };

    std::random_device rd;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pykora_load_memory_" + std::to_string(rd()));
    std::filesystem::create_directories(folder);

    std::printf("%-32s %7s %14s %9s %6s\n", "case", "MB", "peak-idle MB", "seconds", "kept");
    for (const std::size_t size : sizes) {
        for (const Case& c : cases) {
            const std::filesystem::path path = folder / "input.txt";
            WriteFile(path, c, size);
            const Figures f = Measure(path, c.roster);
            std::filesystem::remove(path);
            if (f.kept < 0)
                std::printf("%-32s %7zu %14s %9.2f  failed: %s\n", c.name, size >> 20, "-", f.seconds,
                            f.error);
            else
                std::printf("%-32s %7zu %14.1f %9.2f %6ld\n", c.name, size >> 20,
                            static_cast<double>(f.peakKb - f.idleKb) / 1024.0, f.seconds, f.kept);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
