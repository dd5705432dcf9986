// The exclusion list on the main window: "eliminate.txt", the two memos and the edit cycle.
#include "sMain.h"

#include "ui_sMain.h"

#include "ExclusionLoad.h"
#include "Exclusions.h"
#include "Guard.h"
#include "MemoFill.h"
#include "Platform.h"
#include "RosterDocument.h"
#include "Text.h"
#include "TextFile.h"
#include "Texts.h"
#include "sDelNoEdit.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace pykora {

void TFmMain::LoadExclusionList()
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

void TFmMain::FinishExclusionLoad()
{
    if (!exclusionLoad_)
        return;
    const std::unique_ptr<ExclusionLoad> load = std::move(exclusionLoad_);
    ++idleRuns_;
    if (std::optional<ExclusionView> view = load->Take())
        ShowExclusionList(std::move(*view));
}

void TFmMain::ApplyExclusionList(const std::vector<std::string>& lines)
{
    ShowExclusionList(MakeExclusionView(lines));
}

void TFmMain::ShowExclusionList(ExclusionView view)
{
    document_.SetExclusionList(view);
}

void TFmMain::ExclusionListChanged(const ExclusionView& view)
{
    MemoFill::Start(ui->MmDelNo, view.entriesText, platform_.FillSlice());
    if (fmDelNo_)
        fmDelNo_->ShowFileLines(view.lines, view.linesText);
}

bool TFmMain::ExclusionMemosFilling() const
{
    return MemoFill::Of(ui->MmDelNo) || (fmDelNo_ && fmDelNo_->MemoFilling());
}

void TFmMain::BtDelNoEditClick()
{
    // Never a dialog on the list before the file's.
    FinishExclusionLoad();
    if (fmDelNo_)
        fmDelNo_->Edit(document_, platform_, ExclusionFilePath(exclusionFolder_));
}

} // namespace pykora
