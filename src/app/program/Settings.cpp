// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Settings.h"

#include "Locations.h"
#include "platform/TextConversion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QSettings>

#include <filesystem>

namespace pykora::settings {

namespace {

// Named as the program names itself (SetUpApplication); the folder takes the same name, as
// no organisation is set.
QSettings Open()
{
    const QString application = QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName();
    const QString folder = organisation.isEmpty() ? application : organisation;
    // Made private before the first write: QSettings writes through a new file that takes
    // the old one's permissions, or the umask's when there is none. Once per file a run.
    static QString madePrivate;
    // The path is asked of a throwaway object so the folder and file can be made private before
    // any write. madePrivate is set only when both steps succeed, so a failed attempt is tried
    // again on the next Open.
    if (const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, folder, application).fileName();
        file != madePrivate) {
        const std::filesystem::path path = ToPath(file);
        if (MakePrivateFolder(path.parent_path()) && MakePrivateFile(path))
            madePrivate = file;
    }
    // Each getter and setter opens its own object. A setter's value is written back when that
    // temporary is destroyed at the end of its statement.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, folder, application);
}

// The part before the slash becomes the INI section, so these keys land under [files] and
// [session].
const QString kRosterFolder = QStringLiteral("files/rosterFolder");
const QString kLastCleanExit = QStringLiteral("session/lastCleanExit");
const QString kSeenRecoveryCopies = QStringLiteral("session/seenRecoveryCopies");
const QString kRecoveryOrigins = QStringLiteral("recoveryOrigins");
const QString kOriginCopy = QStringLiteral("copy");
const QString kOriginRoster = QStringLiteral("roster");

struct Origin {
    QString copy;
    QString roster;
};

// Reads the entries in stored order. With no array stored, count is 0 and the list is empty.
QList<Origin> ReadOrigins(QSettings& settings)
{
    QList<Origin> origins;
    const int count = settings.beginReadArray(kRecoveryOrigins);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        origins.append({settings.value(kOriginCopy).toString(), settings.value(kOriginRoster).toString()});
    }
    settings.endArray();
    return origins;
}

} // namespace

QString FileName()
{
    return Open().fileName();
}

QString RosterFolder()
{
    return Open().value(kRosterFolder).toString();
}

void SetRosterFolder(const QString& folder)
{
    Open().setValue(kRosterFolder, folder);
}

std::optional<QDateTime> LastCleanExit()
{
    // A missing key reads as an empty string, which does not parse, so never written and
    // unreadable both give nothing.
    const QDateTime when = QDateTime::fromString(Open().value(kLastCleanExit).toString(), Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

void SetLastCleanExit(const QDateTime& when)
{
    // UTC: the zone may change between runs.
    Open().setValue(kLastCleanExit, when.toUTC().toString(Qt::ISODateWithMs));
}

std::optional<QStringList> SeenRecoveryCopies()
{
    QSettings settings = Open();
    // The key's presence decides here, not its value: a list once written, even an empty one,
    // counts as kept.
    if (!settings.contains(kSeenRecoveryCopies))
        return std::nullopt;
    return settings.value(kSeenRecoveryCopies).toStringList();
}

void SetSeenRecoveryCopies(const QStringList& paths)
{
    Open().setValue(kSeenRecoveryCopies, paths);
}

QString RecoveryCopyOrigin(const QString& copy)
{
    QSettings settings = Open();
    // The first match is taken. SetRecoveryCopyOrigin keeps at most one record per copy.
    for (const Origin& origin : ReadOrigins(settings))
        if (origin.copy == copy)
            return origin.roster;
    return {};
}

void SetRecoveryCopyOrigin(const QString& copy, const QString& rosterFile)
{
    QSettings settings = Open();
    QList<Origin> kept;
    // Example: records A→X (A exists) and B→Y (B deleted), then SetRecoveryCopyOrigin(A, R). A→X
    // goes as the same copy and B→Y goes as gone, leaving [A→R]. An empty rosterFile only drops
    // records.
    for (const Origin& origin : ReadOrigins(settings))
        if (origin.copy != copy && QFileInfo::exists(origin.copy))
            kept.append(origin);
    if (!rosterFile.isEmpty())
        kept.append({copy, rosterFile});
    // The old array is removed first, so a shorter new one leaves no stale numbered entries
    // behind.
    settings.remove(kRecoveryOrigins);
    settings.beginWriteArray(kRecoveryOrigins, static_cast<int>(kept.size()));
    for (int i = 0; i < kept.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(kOriginCopy, kept[i].copy);
        settings.setValue(kOriginRoster, kept[i].roster);
    }
    settings.endArray();
}

} // namespace pykora::settings
