// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the recovery copies: kept on closing and at the end of the
// session, announced at the next start, opened again through the list's menu.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "Messages.h"
#include "platform/Guard.h"
#include "platform/Platform.h"
#include "Recovery.h"
#include "document/RecoveryKeeper.h"
#include "document/RosterDocument.h"
#include "program/Settings.h"
#include "platform/TextConversion.h"
#include "platform/UiTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include <cstdio>

namespace pykora {

namespace {

// A copy's path as the seen list keeps it, whatever form a dialog gave it in.
QString CopyKey(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

} // namespace

std::filesystem::path MainWindow::KeepRecoveryCopy(bool anywhere)
{
    if (!document_.IsModified())
        return {};
    if (!recovery_) {
        std::fprintf(stderr, "pykora: the roster was not saved and no data folder is known for a recovery copy\n");
        return {};
    }
    const std::filesystem::path copy = anywhere ? recovery_->WriteNowAnywhere() : recovery_->WriteNow();
    if (!copy.empty())
        std::fprintf(stderr, "pykora: the roster was not saved; a recovery copy is in %s\n",
                     qUtf8Printable(FromPath(copy)));
    return copy;
}

bool MainWindow::MayCloseWithoutCopy()
{
    const QString where = recoveryProblem_.isEmpty() ? QString() : QStringLiteral("\n\n") + recoveryProblem_;
    const int answer = platform_.Ask({QStringLiteral("名簿の変更が保存されていません。復旧用コピーも作れなかったため、"
                                                     "保存しないで終了すると変更は失われます。\n保存しますか？") +
                                          where,
                                      texts::ApplicationTitle(),
                                      {QStringLiteral("保存"), QStringLiteral("保存しない"), QStringLiteral("キャンセル")},
                                      0,
                                      2});
    if (answer == 1)
        return true;
    if (answer != 0)
        return false;
    // The save's own errors are shown as every handler's are; the window stays unless the
    // roster was saved.
    Guarded(platform_, [this] { BtSaveClick(); });
    return !document_.IsModified();
}

void MainWindow::KeepUnsavedRosterNow()
{
    KeepRecoveryCopy(true);
}

void MainWindow::CloseForSignal()
{
    // A close during a run waits for its end, as the close button's does. Nobody is there
    // to answer a question: what is not saved goes to a copy wherever one can be kept.
    closingUnasked_ = true;
    const bool closed = close();
    closingUnasked_ = false;
    if (closed)
        platform_.Quit();
}

void MainWindow::RecoveryFailed(const QString& folder, const QString& reason)
{
    recoveryProblem_ = QStringLiteral("保存していない変更の復旧用コピーを %1 に作れません（%2）。名簿を保存してください")
                           .arg(QDir::toNativeSeparators(folder), reason);
    ui->StatusBar->showMessage(recoveryProblem_);
}

void MainWindow::RecoveryKeptAgain()
{
    if (recoveryProblem_.isEmpty())
        return;
    if (ui->StatusBar->currentMessage() == recoveryProblem_)
        ui->StatusBar->clearMessage();
    recoveryProblem_.clear();
}

void MainWindow::SetFallbackRecoveryFolder(const std::filesystem::path& folder)
{
    fallbackFolder_ = folder;
    if (recovery_)
        recovery_->SetFallbackFolder(folder);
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
    // A copy is told of until the player has seen it: told of at a start that then ended
    // normally, or opened. The record is by copy, so no clock, set back or ahead, hides one.
    const std::optional<QStringList> seen = settings::SeenRecoveryCopies();
    // Before the record was kept, the last normal end told which copies had been seen.
    const std::optional<QDateTime> lastExit = seen ? std::nullopt : settings::LastCleanExit();
    int count = 0;
    QDateTime newest;
    std::filesystem::path elsewhere;
    for (const std::filesystem::path& folder : {recoveryFolder_, fallbackFolder_}) {
        if (folder.empty())
            continue;
        for (const RecoveryCopy& copy : ListRecoveryCopies(folder)) {
            const QString path = CopyKey(FromPath(copy.path));
            const QDateTime made = QFileInfo(path).lastModified();
            if (seen && seen->contains(path))
                continue;
            // Seen, as far as this run is concerned, once it ends normally.
            announcedCopies_.append(path);
            if (lastExit && made <= *lastExit)
                continue;
            if (!newest.isValid() || made > newest)
                newest = made;
            if (folder != recoveryFolder_)
                elsewhere = folder;
            ++count;
        }
    }
    if (count == 0)
        return;
    const QString when = newest.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    const QString what = count == 1 ? QStringLiteral("保存されていない名簿の復旧用コピーがあります（%1）").arg(when)
                                    : QStringLiteral("保存されていない名簿の復旧用コピーが%1個あります（最新 %2）")
                                          .arg(count)
                                          .arg(when);
    // No box: the program starts as always, and the line stays until the roster changes.
    // A copy that had to go elsewhere (the recovery folder took none) is named with its folder.
    if (!elsewhere.empty())
        ui->StatusBar->showMessage(what + QStringLiteral("。%1 にあります").arg(QDir::toNativeSeparators(FromPath(elsewhere))));
    else
        ui->StatusBar->showMessage(what + QStringLiteral("。名簿を右クリックして「復元…」から開けます"));
}

void MainWindow::RememberSeenCopies()
{
    if (recoveryFolder_.empty())
        return;
    // What was seen before and still exists, and what this start told of.
    QStringList seen;
    const QStringList before = settings::SeenRecoveryCopies().value_or(QStringList());
    for (const std::filesystem::path& folder : {recoveryFolder_, fallbackFolder_}) {
        if (folder.empty())
            continue;
        for (const RecoveryCopy& copy : ListRecoveryCopies(folder)) {
            const QString path = CopyKey(FromPath(copy.path));
            if (before.contains(path) || announcedCopies_.contains(path))
                seen.append(path);
        }
    }
    settings::SetSeenRecoveryCopies(seen);
}

void MainWindow::RememberCopyOrigin(const std::filesystem::path& copy, const QString& rosterFile)
{
    if (!rosterFile.isEmpty())
        settings::SetRecoveryCopyOrigin(CopyKey(FromPath(copy)), QFileInfo(rosterFile).absoluteFilePath());
}

QString MainWindow::RosterFileOfCopy(const QString& copy) const
{
    const std::filesystem::path name = RecoveryCopyRosterName(ToPath(copy));
    if (name.empty())
        return {};
    // The record holds the whole path (a copy's name holds a long name cut); without it, as
    // when the settings were deleted, the name goes to the folder the dialogs start in.
    if (const QString remembered = settings::RecoveryCopyOrigin(CopyKey(copy)); !remembered.isEmpty())
        return remembered;
    return QDir(workFolder_).filePath(FromPath(name));
}

bool MainWindow::HasRecoveryCopies() const
{
    return (!recoveryFolder_.empty() && !ListRecoveryCopies(recoveryFolder_).empty()) ||
           (!fallbackFolder_.empty() && !ListRecoveryCopies(fallbackFolder_).empty());
}

void MainWindow::RecoverClick()
{
    // Where the copies are: the fallback folder only holds those the recovery folder did not take.
    const bool fallback = ListRecoveryCopies(recoveryFolder_).empty() && !fallbackFolder_.empty() &&
                          !ListRecoveryCopies(fallbackFolder_).empty();
    FileDialogOptions options{QStringLiteral("復元"), QString(), texts::FileFilter(),
                              FromPath(fallback ? fallbackFolder_ : recoveryFolder_)};
    options.newestFirst = true;
    const std::optional<QString> path = platform_.GetOpenFileName(this, options);
    if (!path)
        return;
    platform_.ProcessMessages();
    // The copy is no file of the player's: the roster counts as unsaved, and the dialogs'
    // folder stays. It takes the file name of the roster the copy was kept for, which the
    // save dialog then offers, with its folder; a copy that names none leaves the name as it is.
    const RosterLoadResult result = document_.Recover(*path, RosterFileOfCopy(*path));
    // Opened: seen, whatever happens to this run.
    QStringList seen = settings::SeenRecoveryCopies().value_or(QStringList());
    if (!seen.contains(CopyKey(*path))) {
        seen.append(CopyKey(*path));
        settings::SetSeenRecoveryCopies(seen);
    }
    if (result.overLimit)
        platform_.ShowInfo(texts::FromCore(messages::kOverLimit), texts::ErrorTitle());
    ui->LvList->viewport()->repaint();
}

} // namespace pykora
