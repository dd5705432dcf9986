// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Locations.h"

#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pykora {

// Recovery copies: a roster that changed and was never saved in that state is written to
// the folder "recovery" of the user's data folder, so numbers already typed into the game
// are never lost to a forgotten save or a program that did not end normally. The folder and
// the copies are the user's alone: a roster kept private stays private in its copy.

inline constexpr int kRecoveryCopiesKept = 20;

// The recovery folder inside the user's data folder.
std::filesystem::path RecoveryFolder(const std::filesystem::path& dataFolder);

// Whether a file name (UTF-8) is one the program gives its copies:
// pykora-recovery-YYYYMMDD-HHMMSS.txt, or with _2, _3, ... before ".txt"; the copy of the old
// bytes of a file rewritten in place has "-before-save" after the time. A copy of a roster
// that has a file is named after it too: the file's name follows, after a blank, in place of
// ".txt" (pykora-recovery-20261216-071530 CharList.txt), with ".txt" after it when it does not
// end so in any case. Earlier versions named every copy by the time alone; those names stay
// copies' names.
bool IsRecoveryCopyName(std::string_view name);

// The name of the roster's file a copy was kept for, from the copy's name; empty for a copy
// named by its time alone (a roster of no file, or an earlier version's copy). A long name is
// cut in the copy's name, and one that did not end in ".txt" has it after it.
std::filesystem::path RecoveryCopyRosterName(const std::filesystem::path& copy);

// Whether a copy's name marks it as the old bytes of a file being rewritten in place: such a
// copy is never pruned, since a rewrite cut short leaves the file torn and this copy the only
// whole one.
bool IsBeforeSaveCopyName(std::string_view name);

enum class RecoveryCopyKind {
    Unsaved,    // an unsaved roster
    BeforeSave, // the old bytes of a file about to be rewritten in place
};

// Writes the roster's bytes as a new copy named by the local time (with a number when that
// name is taken) and by the name of rosterFile, the roster's file, when it has one, through
// the safe save, in a folder of the user's alone and readable by the user alone, then
// removes the oldest copies of unsaved rosters so that kRecoveryCopiesKept
// remain. Copies whose time lies in the future (a clock set back, a clock kept in local time
// by another system) count as the oldest. Never removed: the one just written, those in
// keep (copies a running program still holds for unsaved changes), and the before-save
// copies. Only regular files with a copy's name are removed, and nothing when the folder is
// a symbolic link. Returns the copy's path; throws FileCreateError when it cannot be written.
std::filesystem::path WriteRecoveryCopy(const std::filesystem::path& folder, std::string_view bytes,
                                        std::time_t now, const std::vector<std::filesystem::path>& keep = {},
                                        RecoveryCopyKind kind = RecoveryCopyKind::Unsaved,
                                        const std::filesystem::path& rosterFile = {});

// Writes the bytes over the copy at path when it is still one of ours (a regular file, no
// link, with a copy's name, in folder) and named after rosterFile as WriteRecoveryCopy names
// it, else as a new copy (pruning as above); returns where they went.
std::filesystem::path RewriteRecoveryCopy(const std::filesystem::path& folder, const std::filesystem::path& path,
                                          std::string_view bytes, std::time_t now,
                                          const std::vector<std::filesystem::path>& keep = {},
                                          const std::filesystem::path& rosterFile = {});

// A before-save copy whose file was then written whole: it becomes a copy like any other
// (renamed), which the pruning may take in its turn. Returns its new path; the old one when
// it could not be renamed (it then stays unpruned).
std::filesystem::path ReleaseBeforeSaveCopy(const std::filesystem::path& path);

// Where a copy goes when the recovery folder takes none and nobody can be asked (a polite
// kill, the end of the session with a full disk): a folder of the user's alone in the runtime
// folder ($XDG_RUNTIME_DIR/pykora-recovery), else in the temporary folder
// (pykora-recovery-UID in $TMPDIR or /tmp); %TEMP%\Pykora-recovery on Windows. Empty when the
// environment names none. Both are emptied by the system in time (at the end of the login,
// at a restart): the next start tells of what is there.
std::filesystem::path FallbackRecoveryFolder(const EnvironmentLookup& environment = ProcessEnvironment);

// Removes the copy at path under the same rules as the pruning; false when nothing was removed.
bool RemoveRecoveryCopy(const std::filesystem::path& path);

struct RecoveryCopy {
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
};

// The copies in the folder, newest first (regular files with a copy's name; no links).
std::vector<RecoveryCopy> ListRecoveryCopies(const std::filesystem::path& folder);

} // namespace pykora
