// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the recovery copies: kept on closing and at the end of the
// session, announced at the next start, opened again through the list's menu.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "Messages.h"
#include "platform/Platform.h"
#include "Recovery.h"
#include "document/RecoveryKeeper.h"
#include "document/RosterDocument.h"
#include "program/Settings.h"
#include "platform/TextConversion.h"
#include "platform/UiTexts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStatusBar>

#include <cstdio>

namespace pykora {

std::filesystem::path MainWindow::KeepRecoveryCopy()
{
    if (!document_.IsModified())
        return {};
    if (!recovery_) {
        std::fprintf(stderr, "pykora: the roster was not saved and no data folder is known for a recovery copy\n");
        return {};
    }
    const std::filesystem::path copy = recovery_->WriteNow();
    if (!copy.empty())
        std::fprintf(stderr, "pykora: the roster was not saved; a recovery copy is in %s\n",
                     qUtf8Printable(FromPath(copy)));
    return copy;
}

void MainWindow::KeepUnsavedRosterNow()
{
    if (recovery_)
        recovery_->WriteNow();
}

void MainWindow::CloseForSignal()
{
    // A close during a run waits for its end, as the close button's does.
    if (close())
        platform_.Quit();
}

void MainWindow::SetRecoveryDelay(std::chrono::milliseconds delay)
{
    if (recovery_)
        recovery_->SetDelay(delay);
}

std::filesystem::path MainWindow::RecoveryCopyPath() const
{
    return recovery_ ? recovery_->CopyPath() : std::filesystem::path();
}

void MainWindow::AnnounceRecoveryCopies()
{
    if (recoveryFolder_.empty())
        return;
    // A close takes its time just before the copy it keeps, so what is newer is what the
    // last run left unsaved: at its close (which asks nothing), or when it ended otherwise
    // (a crash, a power cut), which records no time. Older copies were told of before.
    const std::optional<QDateTime> lastExit = settings::LastCleanExit();
    int count = 0;
    QDateTime newest;
    for (const RecoveryCopy& copy : ListRecoveryCopies(recoveryFolder_)) {
        const QDateTime made = QFileInfo(FromPath(copy.path)).lastModified();
        // Newest first: the rest are older still.
        if (lastExit && made <= *lastExit)
            break;
        if (!newest.isValid())
            newest = made;
        ++count;
    }
    if (count == 0)
        return;
    const QString when = newest.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    const QString what = count == 1 ? QStringLiteral("保存されていない名簿の復旧用コピーがあります（%1）").arg(when)
                                    : QStringLiteral("保存されていない名簿の復旧用コピーが%1個あります（最新 %2）")
                                          .arg(count)
                                          .arg(when);
    // No box: the program starts as always, and the line stays until the roster changes.
    ui->StatusBar->showMessage(what + QStringLiteral("。名簿を右クリックして「復元…」から開けます"));
}

bool MainWindow::HasRecoveryCopies() const
{
    return !recoveryFolder_.empty() && !ListRecoveryCopies(recoveryFolder_).empty();
}

void MainWindow::RecoverClick()
{
    FileDialogOptions options{QStringLiteral("復元"), QString(), texts::FileFilter(), FromPath(recoveryFolder_)};
    options.newestFirst = true;
    const std::optional<QString> path = platform_.GetOpenFileName(this, options);
    if (!path)
        return;
    platform_.ProcessMessages();
    // The copy is no file of the player's: the roster counts as unsaved, keeps the name the
    // save dialog offers and leaves the dialogs' folder alone.
    const RosterLoadResult result = document_.Recover(*path);
    if (result.overLimit)
        platform_.ShowInfo(texts::FromCore(messages::kOverLimit), texts::ErrorTitle());
    ui->LvList->viewport()->repaint();
}

} // namespace pykora
