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

namespace {

// True when the line would stay in the list; only its leading ASCII digits decide.
bool IsValidLine(const QString& line)
{
    // Characters beyond Latin-1 turn into '?', which ends the digits just as they would.
    return ParseExclusionLine(line.left(6).toLatin1().toStdString()).has_value();
}

} // namespace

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
    document_.SetExclusions(std::move(view.inForce));
    MemoFill::Start(ui->MmDelNo, view.entriesText, platform_.FillSlice());
    if (fmDelNo_)
        fmDelNo_->ShowFileLines(std::move(view.lines), view.linesText);
}

bool TFmMain::ExclusionMemosFilling() const
{
    return MemoFill::Of(ui->MmDelNo) || (fmDelNo_ && fmDelNo_->MemoFilling());
}

void TFmMain::SaveExclusionList(const std::vector<std::string>& lines)
{
    // The data folder of an installed copy may not exist yet; a failure here shows up as
    // the write's own error.
    std::error_code ec;
    std::filesystem::create_directories(exclusionFolder_, ec);
    WriteTextLines(ExclusionFilePath(exclusionFolder_), lines);
}

void TFmMain::BtDelNoEditClick()
{
    // Never a dialog on the list before the file's.
    FinishExclusionLoad();
    if (!fmDelNo_)
        return;
    for (;;) {
        if (fmDelNo_->exec() != QDialog::Accepted) {
            fmDelNo_->RevertMemo();
            return;
        }

        std::vector<std::pair<QString, std::string>> lines;
        QString refused;
        const QStringList memo = fmDelNo_->MemoLines();
        std::vector<bool> fromFile;
        std::vector<std::optional<std::string>> bytes = fmDelNo_->MemoBytes(memo, &fromFile);
        for (qsizetype i = 0; i < memo.size(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            // A line left as it was keeps its bytes, even those no character stands for. Any
            // other is shown as its bytes read back (a wave dash typed on Linux reads as the
            // one Windows uses).
            if (std::optional<std::string>& line = bytes[at])
                lines.emplace_back(fromFile[at] ? memo[i] : FromCp932(*line), std::move(*line));
            else if (refused.isEmpty() && IsValidLine(memo[i]))
                refused = memo[i];
            // An invalid line would vanish anyway; whether it fits the file does not matter.
        }
        if (refused.isEmpty()) {
            ExclusionView view = MakeExclusionView(std::move(lines));
            std::vector<std::string> kept;
            kept.reserve(view.lines.size());
            for (const auto& line : view.lines)
                kept.push_back(line.second);
            ShowExclusionList(std::move(view));
            SaveExclusionList(kept);
            return;
        }
        // The file is Shift_JIS: say which line cannot be kept and let the user fix it in the
        // dialog, whose text stays as typed. Nothing is applied or written meanwhile.
        platform_.ShowInfo(QStringLiteral("次の行にはシフトJISで保存できない文字があります\n%1\n"
                                          "その文字を直してから保存して下さい")
                               .arg(refused),
                           texts::ErrorTitle());
    }
}

} // namespace pykora
