// The number button of the main window: one run of generation over the whole roster.

#include "sMain.h"

#include "ui_sMain.h"

#include "InputBlock.h"
#include "MemoFill.h"
#include "Messages.h"
#include "Platform.h"
#include "RosterDocument.h"
#include "Texts.h"
#include "Text.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace pykora {

namespace {

QString GenerationTitle()
{
    return QStringLiteral("乱数生成キビシイです！");
}

std::string LineBytes(const QString& line)
{
    // Entries are ASCII digits; anything else goes through the code page so that it is
    // compared as the bytes it would be.
    const bool ascii = std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return line.toLatin1().toStdString();
    std::optional<std::string> bytes = ToCp932(line);
    return bytes ? std::move(*bytes) : line.toStdString();
}

} // namespace

GenerationOptions TFmMain::OptionStates() const
{
    GenerationOptions o;
    o.CbNoDupe = ui->CbNoDupe->isChecked();
    o.CbAim4 = ui->CbAim4->isChecked();
    o.CbHit5 = ui->CbHit5->isChecked();
    o.CbHitZou = ui->CbHitZou->isChecked();
    o.CbNo3 = ui->CbNo3->isChecked();
    o.CbNo2 = ui->CbNo2->isChecked();
    o.CbNo3No = ui->CbNo3No->isChecked();
    o.CbNo4Up = ui->CbNo4Up->isChecked();
    o.CbNo4Ren = ui->CbNo4Ren->isChecked();
    o.CbNoFastZero = ui->CbNoFastZero->isChecked();
    o.CbNoZeroRen = ui->CbNoZeroRen->isChecked();
    o.CbOldPom = ui->CbOldPom->isChecked();
    o.CbAim3 = ui->CbAim3->isChecked();
    return o;
}

const ExclusionIndex& TFmMain::ExclusionsInForce()
{
    // The memo's lines are the list in force; the index is rebuilt only when they changed.
    // A memo still filling holds part of the list that was applied whole.
    FinishExclusionLoad();
    if (exclusions_ && MemoFill::Of(ui->MmDelNo))
        return *exclusions_;
    const QString text = ui->MmDelNo->toPlainText();
    if (!exclusions_ || text != exclusionText_) {
        std::vector<std::string> lines;
        for (const QString& line : text.split(QLatin1Char('\n')))
            lines.push_back(LineBytes(line));
        exclusions_ = std::make_shared<const ExclusionIndex>(std::move(lines));
        exclusionText_ = text;
    }
    return *exclusions_;
}

void TFmMain::BtMakeNoClick()
{
    const GenerationOptions options = OptionStates();
    if (HasTargetConflict(options)) {
        platform_.ShowInfo(texts::FromCore(messages::kTargetConflict), GenerationTitle());
        return;
    }

    GenerationResult result;
    {
        // The window takes no input meanwhile but keeps its look: the endings placed
        // during the pauses are there to be read.
        InputBlock block(this);
        GenerationHooks hooks;
        hooks.pump = [this] { platform_.ProcessMessages(); };
        hooks.pumpSlot = [this](std::size_t, std::size_t) { platform_.ProcessMessages(); };
        hooks.pause = [this](int milliseconds) { platform_.Pause(milliseconds); };
        result = document_.Generate(options, ExclusionsInForce(), hooks);

        if (result.outcome == GenerationOutcome::Completed) {
            platform_.ProcessMessages();
            ui->LvList->viewport()->repaint();
            platform_.ProcessMessages();
        }
    }
    // The window takes input again first: the box must take its OK click.
    if (result.outcome == GenerationOutcome::Aborted)
        platform_.ShowInfo(texts::FromCore(messages::kStatueAbort), GenerationTitle());
    if (std::exchange(closeAfterRun_, false))
        close();
}

} // namespace pykora
