#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace pykora::cli {

// The exit codes of pykora-cli.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFileError = 1; // a file that cannot be read or written
inline constexpr int kExitUsage = 2;     // bad usage, refused options, invalid winning numbers
inline constexpr int kExitAborted = 3;   // the statue placement gave up; nothing written

struct CliEnvironment {
    // Where "eliminate.txt" is looked for (see ExclusionFolder). Empty: nowhere.
    std::filesystem::path exclusionFolder;
};

// Runs one command line (the arguments after the program name). Results go to out,
// messages to err, both UTF-8; returns the exit code.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment = {});

// The text --help prints.
std::string HelpText();

} // namespace pykora::cli
