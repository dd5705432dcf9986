#pragma once

#include <ctime>
#include <filesystem>
#include <string_view>

namespace pykora {

// Recovery copies: a roster that changed and was never saved in that state is written to
// the folder "recovery" of the user's data folder when the window closes, so numbers already
// typed into the game are never lost to a forgotten save.

inline constexpr int kRecoveryCopiesKept = 20;

// The recovery folder inside the user's data folder.
std::filesystem::path RecoveryFolder(const std::filesystem::path& dataFolder);

// Writes the roster's bytes as a new copy named by the local time, YYYYMMDD-HHMMSS.txt
// (YYYYMMDD-HHMMSS_2.txt and on when that name is taken), through the safe save, then deletes
// all but the newest kRecoveryCopiesKept copies. Returns the copy's path; throws
// FileCreateError when it cannot be written.
std::filesystem::path WriteRecoveryCopy(const std::filesystem::path& folder, std::string_view bytes,
                                        std::time_t now);

} // namespace pykora
