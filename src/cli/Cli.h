// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace pykora {
class FileCreateError;
}

namespace pykora::cli {

// The exit codes of pykora-cli.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFileError = 1; // a file that cannot be read or written
inline constexpr int kExitUsage = 2;     // bad usage, refused options, invalid winning numbers
inline constexpr int kExitAborted = 3;   // the statue placement gave up; nothing written

// The language of pykora-cli's own messages. The window's texts it repeats (its message
// boxes, file headers, status lines) are Japanese in both.
enum class Language { English, Japanese };

// The messages' language as the C library picks a locale for them: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; Japanese when it starts with "ja".
Language MessageLanguage(const char* lcAll, const char* lcMessages, const char* lang);

struct CliEnvironment {
    // Where "eliminate.txt" is looked for (see ExclusionFolder). Empty: nowhere.
    std::filesystem::path exclusionFolder;
    Language language = Language::English;
};

// Runs one command line (the arguments after the program name). Results go to out,
// messages to err, both UTF-8; returns the exit code.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment = {});

// The text --help prints.
std::string HelpText(Language language = Language::English);

// What pykora-cli says of a file it could not write (the lines after its name): the file,
// then why, then where the old contents are kept if a rewrite in place failed midway.
std::string WriteFailureText(const FileCreateError& error, Language language);

// Why standard output could not take the results (errno's value), as a full message line.
std::string StandardOutputError(int error, Language language);

} // namespace pykora::cli
