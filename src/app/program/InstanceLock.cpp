// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/InstanceLock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace pykora::instance_lock {

QByteArray OwnerText()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

qint64 OwnerOf(const QByteArray& text)
{
    const qsizetype end = text.indexOf('\n');
    // A line cut short may have lost digits: it names no one.
    if (end <= 0 || end > 19)
        return 0;
    qint64 pid = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool NamesLiveCopy(const QByteArray& text)
{
    const qint64 pid = OwnerOf(text);
    // This very process has not taken the lock: the file names an earlier process whose
    // number has come round again (after a restart, or under Wine), and is stale.
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    const QString program = ProgramOfProcess(pid);
    return !program.isEmpty() && program == ProgramOfProcess(QCoreApplication::applicationPid());
}

}  // namespace pykora::instance_lock
