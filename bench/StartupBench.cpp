// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time: the program and a bare Qt Widgets window with a table and a button
// (startup_bare) are started alternately on an X display, each until its window is mapped,
// and then ended. Prints the median of each and their ratio.
//
//   startup_bench [runs, default 12]
//   PYKORA_PROGRAM=path    another build's program, to compare
//
// Runs on $DISPLAY, or on a virtual display (Xvfb) of its own when none is set. The programs
// run with a fresh home, data and runtime folder each time, so that no settings, recovery
// copies or running copy of the user's are seen; the locale is the one the benchmark runs in.
// The runtime folder is in memory (/dev/shm) where there is one, as a desktop session's is:
// a lock written there costs nothing, on a disk it waits for the disk.
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Starts Xvfb on a free display; its number, or -1.
int StartVirtualDisplay(pid_t& server)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    server = fork();
    if (server == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char text[16] = {};
    const ssize_t got = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    return got > 0 ? std::atoi(text) : -1;
}

// Milliseconds from starting the program until a top-level window of it is mapped; -1 when
// none was within the time allowed.
double TimeToWindow(Display* display, const std::string& program, const std::filesystem::path& home,
                    const std::filesystem::path& runtime)
{
    // Whatever an earlier run left in the queue is not this run's.
    XSync(display, True);
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(runtime);
    for (const char* sub : {"", "/config", "/data", "/cache"})
        std::filesystem::create_directories(home.string() + sub);
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    const auto deadline = start + std::chrono::seconds(30);
    while (Clock::now() < deadline && ms < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        if (ms >= 0)
            break;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 5);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    return ms;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 12;
    pid_t server = 0;
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        const int number = StartVirtualDisplay(server);
        if (number < 0) {
            std::fprintf(stderr, "no display, and Xvfb could not start one\n");
            return 2;
        }
        setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    }
    // A server just started may take a moment to take connections.
    Display* display = nullptr;
    for (int tries = 0; !display && tries < 50; ++tries) {
        display = XOpenDisplay(nullptr);
        if (!display)
            usleep(100000);
    }
    if (!display) {
        std::fprintf(stderr, "cannot open the display %s\n", std::getenv("DISPLAY"));
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    const std::string own = "pykora_startup_" + std::to_string(getpid());
    const std::filesystem::path home = std::filesystem::temp_directory_path() / own;
    std::error_code error;
    const std::filesystem::path inMemory =
        std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm") / own : home;
    const std::filesystem::path runtime = inMemory / "runtime";
    const char* other = std::getenv("PYKORA_PROGRAM");
    const std::string pykora = other && *other ? other : PYKORA_PROGRAM_PATH;
    std::vector<double> program;
    std::vector<double> bare;
    // One of each first, not counted: the disk cache then holds both.
    TimeToWindow(display, pykora, home, runtime);
    TimeToWindow(display, PYKORA_BARE_PATH, home, runtime);
    for (int i = 0; i < runs; ++i) {
        const double p = TimeToWindow(display, pykora, home, runtime);
        const double b = TimeToWindow(display, PYKORA_BARE_PATH, home, runtime);
        std::printf("run %2d: pykora %7.1f ms, bare window %7.1f ms\n", i + 1, p, b);
        std::fflush(stdout);
        if (p > 0)
            program.push_back(p);
        if (b > 0)
            bare.push_back(b);
    }
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(inMemory);
    XCloseDisplay(display);
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    const double mp = Median(program);
    const double mb = Median(bare);
    std::printf("median: pykora %.1f ms, bare window %.1f ms, ratio %.2f (LANG=%s)\n", mp, mb, mb > 0 ? mp / mb : 0.0,
                std::getenv("LANG") ? std::getenv("LANG") : "");
    return 0;
}
