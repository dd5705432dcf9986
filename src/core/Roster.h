// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TinyDim.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace pykora {

inline constexpr int kSlotCount = 10;
inline constexpr int kMaxCharacters = 100;

// One character: its name and ten number slots, all as the file's own bytes (CP932), and
// the check mark that targeted generation reads (never stored in the file).
struct RosterRow {
    std::string name;
    std::array<std::string, kSlotCount> orbs;
    bool checked = false;

    bool operator==(const RosterRow&) const = default;
};

using Roster = std::vector<RosterRow>;

struct RosterLoadResult {
    bool fileExisted = false;  // false: no file at the path, the roster was emptied
    bool overLimit = false;    // more than kMaxCharacters named lines; the rest left out
    bool calledOff = false;    // the reading was called off; the rows are as they were
};

// Reads a roster file into rows, and into charDim as eleven fields a row. A line with an
// empty first field is skipped, missing fields read empty, fields past the eleventh are
// ignored, and at most kMaxCharacters characters are taken; nothing else of the file is
// kept, so memory follows the rows, not the file's size. When no file exists at the path, charDim and rows
// are emptied. When the file exists but cannot be read, FileOpenError is thrown, and when it
// is a hit-result file (its first line is HitResultsHeading()) HitResultsFileError; charDim
// and rows are left as they were then.
RosterLoadResult LoadRoster(const std::filesystem::path& path, _TinyDim& charDim, Roster& rows);
// The same without the table, for readers that keep only the rows: a huge name is then held
// once. When stop is given and turns true (from another thread) the reading ends within a
// block of the file and the rows stay as they were: a window closed while a huge file is
// read does not wait for the rest.
RosterLoadResult LoadRoster(const std::filesystem::path& path, Roster& rows,
                            const std::atomic<bool>* stop = nullptr);

// How many characters (named lines) the file holds, past kMaxCharacters too; 0 when there is
// no file, or when stop turns true. Nothing of the file is kept, but all of it is read: asked
// only before a save that may write over a roster cut at the limit. Throws FileOpenError.
std::size_t CountRosterCharacters(const std::filesystem::path& path, const std::atomic<bool>* stop = nullptr);

// The characters a save to target would lose: when target is the file a roster was cut from
// at kMaxCharacters (cutFrom, by path or link; empty when nothing was cut), those the file
// holds now past the limit. 0 for any other target, and once the file holds no more than
// the limit. Throws FileOpenError when the file cannot be read.
std::size_t CharactersLostBySave(const std::filesystem::path& cutFrom, const std::filesystem::path& target,
                                 const std::atomic<bool>* stop = nullptr);

// Copies the named rows into charDim (eleven fields each) and writes it. Throws
// FileCreateError; the file that was there stays whole on failure.
void SaveRoster(const std::filesystem::path& path, _TinyDim& charDim, const Roster& rows);

// What SaveRoster writes, charDim filled the same way.
std::string RosterText(_TinyDim& charDim, const Roster& rows);
// What SaveRoster writes, made straight from the rows.
std::string RosterText(const Roster& rows);

// The row a new character starts as: "No Name" and ten slots holding one blank.
RosterRow NewCharacter();

}  // namespace pykora
