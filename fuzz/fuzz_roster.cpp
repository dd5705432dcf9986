// SPDX-License-Identifier: GPL-3.0-or-later
// The roster loader on any file: at most 100 named characters, and saving then loading
// gives the same characters.
#include "FuzzSupport.h"
#include "Roster.h"
#include "TextFile.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string id = std::to_string(getpid());
    static const std::filesystem::path in = "/dev/shm/pykora_fuzz_roster_in_" + id;
    static const std::filesystem::path out = "/dev/shm/pykora_fuzz_roster_out_" + id;
    pykora::WriteFileBytes(in, AsText(data, size));

    pykora::_TinyDim dim;
    pykora::Roster rows;
    const pykora::RosterLoadResult result = pykora::LoadRoster(in, dim, rows);
    FUZZ_CHECK(result.fileExisted);
    FUZZ_CHECK(rows.size() <= static_cast<std::size_t>(pykora::kMaxCharacters));
    for (const auto& row : rows)
        FUZZ_CHECK(!row.name.empty());

    pykora::SaveRoster(out, dim, rows);
    pykora::Roster again;
    pykora::LoadRoster(out, dim, again);
    FUZZ_CHECK(again == rows);
    return 0;
}
