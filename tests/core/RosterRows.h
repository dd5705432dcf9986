// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Roster.h"

#include <array>
#include <string>
#include <utility>

// An unchecked character with the given name and numbers.
inline pykora::RosterRow Row(std::string name, std::array<std::string, pykora::kSlotCount> orbs)
{
    pykora::RosterRow row;
    row.name = std::move(name);
    row.orbs = std::move(orbs);
    return row;
}
