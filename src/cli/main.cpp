// SPDX-License-Identifier: GPL-3.0-or-later
// pykora-cli: the program entry; the commands live in Cli.cpp.
#include "Cli.h"

#include "Locations.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif
#endif

namespace {

// The folder of the running executable, whatever the current directory.
std::filesystem::path ProgramFolder(const char* argv0)
{
    std::error_code ec;
#if defined(_WIN32)
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length > 0 && length < buffer.size())
        return std::filesystem::path(buffer.substr(0, length)).parent_path();
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) == 0) {
        const std::filesystem::path exe = std::filesystem::canonical(buffer.c_str(), ec);
        if (!ec)
            return exe.parent_path();
    }
#else
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return exe.parent_path();
#endif
    if (argv0 && *argv0) {
        const std::filesystem::path given = std::filesystem::absolute(argv0, ec);
        if (!ec)
            return given.parent_path();
    }
    return {};
}

// The arguments as UTF-8. Windows hands main() its arguments in the ANSI code page, which
// loses what that page cannot hold; the wide command line has them all.
std::vector<std::string> CommandLineArguments(int argc, char** argv)
{
#if defined(_WIN32)
    (void)argc, (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? static_cast<std::size_t>(size) : 1u, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        arg.resize(arg.size() - 1);
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // Output is UTF-8 everywhere, the same bytes as on Linux when redirected; the console
    // is told so, and shows the Japanese names and headings whatever the system's code page.
    SetConsoleOutputCP(CP_UTF8);
    // Bytes go out as they are: "-o -" writes a roster's CR LF lines, and a text stream
    // would turn each LF into another CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    pykora::cli::CliEnvironment environment;
    environment.language = pykora::cli::MessageLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                                        std::getenv("LANG"));
#if !defined(_WIN32)
    // A closed standard output would be taken by the next file opened, and the results
    // written into it: refuse before opening anything. A closed standard error gets the
    // null device for the same reason; there is no one to tell then.
    if (fcntl(STDERR_FILENO, F_GETFD) == -1 && errno == EBADF) {
        const int null = open("/dev/null", O_WRONLY);
        if (null != STDERR_FILENO && null >= 0)
            close(null);
    }
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
        std::cerr << pykora::cli::StandardOutputError(EBADF, environment.language);
        return pykora::cli::kExitFileError;
    }
#endif
    const std::vector<std::string> args = CommandLineArguments(argc, argv);
    environment.exclusionFolder =
        pykora::ExclusionFolder(ProgramFolder(argc > 0 ? argv[0] : nullptr), pykora::UserDataFolder());
    const int code = pykora::cli::RunCli(args, std::cout, std::cerr, environment);
    // Results that could not be written (a full disk, a closed pipe) are a failure too.
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
        std::cerr << pykora::cli::StandardOutputError(errno, environment.language);
        return pykora::cli::kExitFileError;
    }
    return code;
}
