// SPDX-License-Identifier: GPL-3.0-or-later
// The exclusion list on the main window: "eliminate.txt", the two memos and the edit cycle.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "dialogs/ExclusionEditor.h"
#include "document/ExclusionLoad.h"
#include "document/RosterDocument.h"
#include "Exclusions.h"
#include "platform/Guard.h"
#include "platform/MemoFill.h"
#include "platform/OffLoop.h"
#include "platform/Platform.h"
#include "platform/UiTexts.h"
#include "TextFile.h"

#include <QLocale>
#include <QStatusBar>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pykora {

namespace {

// A save whose lines not shown in the dialog are larger than this is done off the event loop.
constexpr std::size_t kWriteOffTheLoopBytes = std::size_t{1} << 20;

} // namespace

void MainWindow::LoadExclusionList()
{
    const std::filesystem::path file = ExclusionFilePath(exclusionFolder_);
    if (!IsExistingFile(file)) {
        ++idleRuns_;
        return;
    }
    // The window goes away only after the thread has ended, and a call still queued then
    // goes with it.
    exclusionLoad_ = std::make_unique<ExclusionLoad>(file, [this] {
        QMetaObject::invokeMethod(
            this, [this] { Guarded(platform_, [this] { FinishExclusionLoad(); }); }, Qt::QueuedConnection);
    }, exclusionLoadWatcher_);
}

void MainWindow::FinishExclusionLoad()
{
    if (!exclusionLoad_)
        return;
    const std::unique_ptr<ExclusionLoad> load = std::move(exclusionLoad_);
    ++idleRuns_;
    if (std::optional<ExclusionView> view = load->Take())
        document_.SetExclusionList(std::move(*view));
    // A list that puts nothing of its own in force would pass unseen: the memo shows either no
    // entry or the initial ones. Said after what already stands on the status line.
    const QString notice =
        texts::FromCore(ExclusionFaultNotice(ExclusionFilePath(exclusionFolder_), load->Fault()));
    if (!notice.isEmpty()) {
        const QString standing = ui->StatusBar->currentMessage();
        ui->StatusBar->showMessage(standing.isEmpty() ? notice : standing + QStringLiteral("　") + notice);
    }
}

void MainWindow::ApplyExclusionList(const std::vector<std::string>& lines)
{
    document_.SetExclusionList(MakeExclusionView(lines));
}

void MainWindow::ExclusionListChanged(const ExclusionView& view)
{
    MemoFill::Start(ui->MmDelNo, view.entriesText, platform_.FillSlice());
    // The dialog shows it too, so that it opens at once on a long list.
    if (exclusionEditor_)
        exclusionEditor_->SetMemoText(view.linesText, view.restLines);
    // The memo is a few lines high: what it does not show is said where the player sees it,
    // unless something more pressing stands there.
    if (view.entriesNotShown > 0 && ui->StatusBar->currentMessage().isEmpty())
        ui->StatusBar->showMessage(
            QStringLiteral("除外リストが長すぎるため、画面には先頭の%1件だけを表示しています（全%2件が有効です）")
                .arg(QLocale(QLocale::Japanese, QLocale::Japan)
                         .toString(static_cast<qulonglong>(kShownExclusionLines)),
                     QLocale(QLocale::Japanese, QLocale::Japan)
                         .toString(static_cast<qulonglong>(kShownExclusionLines + view.entriesNotShown))));
}

bool MainWindow::ExclusionMemosFilling() const
{
    return MemoFill::Of(ui->MmDelNo) || (exclusionEditor_ && exclusionEditor_->MemoFilling());
}

void MainWindow::BtDelNoEditClick()
{
    // Never a dialog on the list before the file's. Nothing else changes the list while the
    // dialog is up.
    FinishExclusionLoad();
    if (!exclusionEditor_)
        return;
    const ExclusionView& list = document_.ExclusionList();
    const std::optional<std::vector<std::string>> kept =
        exclusionEditor_->Edit(list.lines, list.linesText, platform_, list.restLines);
    if (!kept)
        return;
    const std::filesystem::path file = ExclusionFilePath(exclusionFolder_);
    if (list.Rest().size() <= kWriteOffTheLoopBytes) {
        document_.SaveExclusionList(*kept, file);
        return;
    }
    // The lines the dialog did not show are megabytes: they are joined to those it gave back
    // and written off the event loop, so that the window keeps painting. In force first, as
    // a save does, also when the write fails.
    ExclusionView view;
    RunOffTheEventLoop(this, [&] { view = MakeExclusionView(*kept, list); });
    document_.SetExclusionList(std::move(view));
    ExclusionView written;
    written.text = document_.ExclusionList().text;
    RunOffTheEventLoop(this, [&] { WriteExclusionFile(file, written); });
}

} // namespace pykora
