// The exclusion list on the main window: "eliminate.txt", the two memos and the edit cycle.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "document/ExclusionLoad.h"
#include "Exclusions.h"
#include "platform/Guard.h"
#include "platform/MemoFill.h"
#include "platform/Platform.h"
#include "document/RosterDocument.h"
#include "platform/TextConversion.h"
#include "TextFile.h"
#include "platform/UiTexts.h"
#include "dialogs/ExclusionEditor.h"

#include <filesystem>
#include <optional>
#include <system_error>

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
        ShowExclusionList(std::move(*view));
}

void MainWindow::ApplyExclusionList(const std::vector<std::string>& lines)
{
    ShowExclusionList(MakeExclusionView(lines));
}

void MainWindow::ShowExclusionList(ExclusionView view)
{
    document_.SetExclusionList(view);
}

void MainWindow::ExclusionListChanged(const ExclusionView& view)
{
    MemoFill::Start(ui->MmDelNo, view.entriesText, platform_.FillSlice());
    if (exclusionEditor_)
        exclusionEditor_->ShowFileLines(view.lines, view.linesText);
}

bool MainWindow::ExclusionMemosFilling() const
{
    return MemoFill::Of(ui->MmDelNo) || (exclusionEditor_ && exclusionEditor_->MemoFilling());
}

void MainWindow::BtDelNoEditClick()
{
    // Never a dialog on the list before the file's.
    FinishExclusionLoad();
    if (exclusionEditor_)
        exclusionEditor_->Edit(document_, platform_, ExclusionFilePath(exclusionFolder_));
}

} // namespace pykora
