// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Filters.h"

#include "WorkStop.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pykora {

// The exclusion list: numbers generation must not produce while its option is on.

// The entries in force until a file is applied: the main window's initial list, which the
// command line uses too when no file gives one.
inline constexpr std::array<std::string_view, 6> kInitialExclusionEntries{
    "19367", "3004", "800", "47396", "1017", "379"};

// The entry of one line: its 3 to 5 leading ASCII digits; nothing for any other line.
std::optional<std::string> ParseExclusionLine(std::string_view line);

struct ExclusionLists {
    std::vector<std::string> entries;  // the numbers in force, digits only
    std::vector<std::string> lines;    // the valid lines whole, comments kept
};

// Keeps the valid lines, in order, with their entries beside them.
ExclusionLists ParseExclusionLines(const std::vector<std::string>& lines);

// "eliminate.txt" in the given folder.
std::filesystem::path ExclusionFilePath(const std::filesystem::path& folder);

// The exclusion list a file holds, as much of it as the program keeps.
struct ExclusionFileList {
    // The entries of the valid lines, in force: its size follows the distinct entries (at
    // most 111,110), never the number of lines.
    ExclusionIndex inForce;
    std::size_t lines = 0; // the valid lines
    // When asked for: the valid lines as the file's bytes, each followed by CR LF, which is
    // what a save of the list writes. The other lines are not kept.
    std::string text;
};

// Why a file given as the exclusion list puts no entry in force.
enum class ExclusionFault {
    None,    // at least one entry
    Empty,   // not a line in it: the initial entries stay in force
    Binary,  // a program, a picture (see LooksBinary), with no entry before its first NUL
    NoEntry, // lines, none starting with 3 to 5 digits: no entry
};

// The fault of an existing file, from what ReadExclusionList gave for it.
ExclusionFault ExclusionFaultOf(const std::filesystem::path& path, const std::optional<ExclusionFileList>& list);

// What follows the file's name in a message on the fault (Japanese, UTF-8): "は空のファイルです".
std::string ExclusionFaultReason(ExclusionFault fault);

// The window's note on an "eliminate.txt" at fault, and what is in force instead (Japanese,
// UTF-8); empty for ExclusionFault::None.
std::string ExclusionFaultNotice(const std::filesystem::path& file, ExclusionFault fault);

// The list of the file when it exists and holds at least one line of any kind (an empty line
// counts); nothing otherwise. Only what is asked for is kept, so a huge file of invalid lines
// takes no memory, and one of valid lines no more than their bytes. Throws FileOpenError when
// it exists but cannot be read.
// When stop is given and called off (from another thread) the reading ends within a line or
// a block of the file, and nothing is returned: a window closed while a huge list is read
// does not wait for the rest. Each block of the file is a step of stop.
std::optional<ExclusionFileList> ReadExclusionList(const std::filesystem::path& path, bool keepText,
                                                   const WorkStop* stop = nullptr);

// The file's valid lines (those ParseExclusionLines keeps), one string each, as
// ReadExclusionList finds them.
std::optional<std::vector<std::string>> ReadExclusionFile(const std::filesystem::path& path,
                                                          const WorkStop* stop = nullptr);

}  // namespace pykora
