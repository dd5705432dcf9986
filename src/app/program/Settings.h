// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What the window remembers between runs, in one INI file of the user's configuration folder:
// ~/.config/Pykora/Pykora.ini ($XDG_CONFIG_HOME/Pykora/Pykora.ini), %APPDATA%\Pykora\Pykora.ini
// on Windows. An INI file on every system, so it is a file the player can find and delete.
namespace pykora::settings {

// The file they are kept in (which may not exist yet).
QString FileName();

// The folder of the roster last opened or saved; empty when none is remembered.
QString RosterFolder();
void SetRosterFolder(const QString& folder);

// When the program last ended normally; nothing when it never did.
std::optional<QDateTime> LastCleanExit();
void SetLastCleanExit(const QDateTime& when);

} // namespace pykora::settings
