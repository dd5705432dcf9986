// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pykora {

// Recovery copies: a roster that changed and was never saved in that state is written to
// the folder "recovery" of the user's data folder, so numbers already typed into the game
// are never lost to a forgotten save or a program that did not end normally.

inline constexpr int kRecoveryCopiesKept = 20;

// The recovery folder inside the user's data folder.
std::filesystem::path RecoveryFolder(const std::filesystem::path& dataFolder);

// Whether a file name is one the program gives its copies:
// pykora-recovery-YYYYMMDD-HHMMSS.txt, or with _2, _3, ... before ".txt".
bool IsRecoveryCopyName(std::string_view name);

// Writes the roster's bytes as a new copy named by the local time (with a number when that
// name is taken), through the safe save, then removes the oldest copies by modification time
// so that kRecoveryCopiesKept remain, never the one just written. Only regular files with a
// copy's name are removed, and nothing when the folder is a symbolic link. Returns the copy's
// path; throws FileCreateError when it cannot be written.
std::filesystem::path WriteRecoveryCopy(const std::filesystem::path& folder, std::string_view bytes,
                                        std::time_t now);

// Writes the bytes over the copy at path when it is still one of ours (a regular file, no
// link, with a copy's name, in folder), else as a new copy; returns where they went.
std::filesystem::path RewriteRecoveryCopy(const std::filesystem::path& folder, const std::filesystem::path& path,
                                          std::string_view bytes, std::time_t now);

// Removes the copy at path under the same rules as the pruning; false when nothing was removed.
bool RemoveRecoveryCopy(const std::filesystem::path& path);

struct RecoveryCopy {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
};

// The copies in the folder, newest first (regular files with a copy's name; no links).
std::vector<RecoveryCopy> ListRecoveryCopies(const std::filesystem::path& folder);

} // namespace pykora
