// The exclusion list on the main window: "eliminate.txt", the two memos and the edit cycle.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "dialogs/ExclusionEditor.h"
#include "document/ExclusionLoad.h"
#include "document/RosterDocument.h"
#include "Exclusions.h"
#include "platform/Guard.h"
#include "platform/MemoFill.h"
#include "platform/Platform.h"
#include "TextFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pykora {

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
    });
}

void MainWindow::FinishExclusionLoad()
{
    if (!exclusionLoad_)
        return;
    const std::unique_ptr<ExclusionLoad> load = std::move(exclusionLoad_);
    ++idleRuns_;
    if (std::optional<ExclusionView> view = load->Take())
        document_.SetExclusionList(std::move(*view));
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
        exclusionEditor_->SetMemoText(view.linesText);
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
        exclusionEditor_->Edit(list.lines, list.linesText, platform_);
    if (kept)
        document_.SaveExclusionList(*kept, ExclusionFilePath(exclusionFolder_));
}

} // namespace pykora
