// The exclusion list on the main window: "eliminate.txt", the two memos and the edit cycle.
#include "sMain.h"

#include "ui_sMain.h"

#include "Errors.h"
#include "Exclusions.h"
#include "Platform.h"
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
    const std::optional<std::vector<std::string>> lines =
        ReadExclusionFile(ExclusionFilePath(exclusionFolder_));
    if (lines)
        ApplyExclusionList(*lines);
}

void TFmMain::ApplyExclusionList(const std::vector<std::string>& lines)
{
    const ExclusionLists lists = ParseExclusionLines(lines);

    QStringList entries;
    for (const std::string& entry : lists.entries)
        entries.append(QString::fromStdString(entry));
    ui->MmDelNo->setPlainText(entries.join(QLatin1Char('\n')));

    if (fmDelNo_)
        fmDelNo_->SetFileLines(lists.lines);
}

void TFmMain::SaveExclusionList()
{
    if (!fmDelNo_)
        return;
    std::vector<std::string> lines;
    const QStringList memo = fmDelNo_->MemoLines();
    std::vector<std::optional<std::string>> bytes = fmDelNo_->MemoBytes();
    for (qsizetype i = 0; i < memo.size(); ++i) {
        // Never store '?' in place of a character the file cannot hold.
        if (!bytes[static_cast<std::size_t>(i)])
            throw PykoraError(QStringLiteral("「%1」はシフトJISで保存できない文字を含んでいます")
                                  .arg(memo[i])
                                  .toStdString());
        lines.push_back(std::move(*bytes[static_cast<std::size_t>(i)]));
    }
    // The data folder of an installed copy may not exist yet; a failure here shows up as
    // the write's own error.
    std::error_code ec;
    std::filesystem::create_directories(exclusionFolder_, ec);
    WriteTextLines(ExclusionFilePath(exclusionFolder_), lines);
}

void TFmMain::BtDelNoEditClick()
{
    if (!fmDelNo_)
        return;
    const QString remembered = fmDelNo_->MemoText();
    for (;;) {
        if (fmDelNo_->exec() != QDialog::Accepted) {
            fmDelNo_->SetMemoText(remembered);
            return;
        }

        std::vector<std::string> lines;
        QString refused;
        const QStringList memo = fmDelNo_->MemoLines();
        std::vector<std::optional<std::string>> bytes = fmDelNo_->MemoBytes();
        for (qsizetype i = 0; i < memo.size(); ++i) {
            // A line left as it was keeps its bytes, even those no character stands for.
            if (std::optional<std::string>& line = bytes[static_cast<std::size_t>(i)])
                lines.push_back(std::move(*line));
            else if (refused.isEmpty() && IsValidLine(memo[i]))
                refused = memo[i];
            // An invalid line would vanish anyway; whether it fits the file does not matter.
        }
        if (refused.isEmpty()) {
            ApplyExclusionList(lines);
            SaveExclusionList();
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
