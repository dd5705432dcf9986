// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace pykora::settings {

namespace {

// Named as the program names itself (SetUpApplication); the folder takes the same name, as
// no organisation is set.
QSettings Open()
{
    const QString application = QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName();
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     organisation.isEmpty() ? application : organisation, application);
}

const QString kRosterFolder = QStringLiteral("files/rosterFolder");
const QString kLastCleanExit = QStringLiteral("session/lastCleanExit");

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

} // namespace pykora::settings
