// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The duplicate and exclusion tests read as plainly as their rules are written: a scan of the
// rows from the top, a walk over the lines. The yardstick for the program's indexes, which
// must give the very same answers.

#include "Roster.h"

#include <string>
#include <string_view>
#include <vector>

namespace plain {

// Every non-empty line of length L is compared with the L characters of the candidate
// from position 6 - L on (counted from 1): its last L digits when it has five. A line
// longer than five never matches; all lines are examined.
inline bool IsExcludedNumber(std::string_view candidate, const std::vector<std::string>& lines)
{
    bool excluded = false;
    for (const std::string& line : lines) {
        if (line.empty() || line.size() > 5)
            continue;
        const std::size_t from = 5 - line.size();
        if (candidate.size() >= from + line.size() && candidate.substr(from, line.size()) == line)
            excluded = true;
    }
    return excluded;
}

// Rows from the top, all ten slots of each; a row with an empty slot, or with the
// candidate, is the last one examined.
inline bool IsDuplicate(std::string_view candidate, const pykora::Roster& rows)
{
    bool found = false;
    for (const pykora::RosterRow& row : rows) {
        bool last = false;
        for (const std::string& slot : row.orbs) {
            if (slot.empty())
                last = true;
            if (slot == candidate) {
                found = true;
                last = true;
            }
        }
        if (last)
            break;
    }
    return found;
}

} // namespace plain
