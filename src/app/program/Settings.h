// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the window remembers between runs, in one INI file of the user's configuration folder:
// ~/.config/Pykora/Pykora.ini ($XDG_CONFIG_HOME/Pykora/Pykora.ini), %APPDATA%\Pykora\Pykora.ini
// on Windows. An INI file on every system, so it is a file the player can find and delete. It
// names the player's folders and files, so on Unix it is the user's alone (0600, in a folder
// of 0700), made so before anything is written to it.
namespace pykora::settings {

// The file they are kept in (which may not exist yet).
QString FileName();

// The folder of the roster last opened or saved; empty when none is remembered.
QString RosterFolder();
void SetRosterFolder(const QString& folder);

// When the program last ended normally; nothing when it never did. Kept by earlier versions
// for telling which recovery copies were seen; read once when no seen list is kept yet.
std::optional<QDateTime> LastCleanExit();
void SetLastCleanExit(const QDateTime& when);

// The recovery copies (paths) the player has seen: told of at a start that then ended
// normally, or opened. Nothing when no list is kept yet.
std::optional<QStringList> SeenRecoveryCopies();
void SetSeenRecoveryCopies(const QStringList& paths);

// The roster file each recovery copy was kept for (paths), so that a copy brought back with
// 復元… is saved where its roster lives: the copy's name holds the file's name alone. Records
// of copies that are gone are dropped as a new one comes.
QString RecoveryCopyOrigin(const QString& copy);
void SetRecoveryCopyOrigin(const QString& copy, const QString& rosterFile);

} // namespace pykora::settings
