// pykora-cli: the program entry; the commands live in Cli.cpp.
#include "Cli.h"

#include "Locations.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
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
        const std::filesystem::path exe = std::filesystem::absolute(argv0, ec);
        if (!ec)
            return exe.parent_path();
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    SetConsoleOutputCP(CP_UTF8);
#endif
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    pykora::cli::CliEnvironment environment;
    environment.exclusionFolder =
        pykora::ExclusionFolder(ProgramFolder(argc > 0 ? argv[0] : nullptr), pykora::UserDataFolder());
    const int code = pykora::cli::RunCli(args, std::cout, std::cerr, environment);
    std::cout.flush();
    if (!std::cout)
        return pykora::cli::kExitFileError;
    return code;
}
